#include "Runtime/CloudServices/RestClient.h"

#include <optional>
#include <vector>

#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/Hash128.h"

namespace QuellinEngine::CloudWebService
{
// ---- RestDownloader -------------------------------------------------------------------------

uint64_t RestDownloader::OnData(const void*, uint64_t size)
{
    return size;
}

void RestDownloader::OnSuccess()
{
    m_Done = true;
    m_Failed = false;
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(*this);
}

void RestDownloader::OnFailure()
{
    m_Done = true;
    m_Failed = true;
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(*this);
}

void RestDownloader::Reset()
{
    m_Done = false;
    m_Failed = false;
    m_FailureReason.clear();
}

void RestDownloader::FailTaking(const std::string& reason)
{
    if (m_FailureReason.empty())
        m_FailureReason = reason;
}

// ---- RestFileDownloader ---------------------------------------------------------------------

RestFileDownloader::~RestFileDownloader()
{
    if (m_TargetSet)
        CloseFile();
}

bool RestFileDownloader::CloseFile()
{
    // Buffered bytes reach the disk at the close: a full disk may refuse them only there.
    bool closed = true;
    if (m_FileOpen)
        closed = m_File.Close();
    m_FileOpen = false;
    return closed;
}

bool RestFileDownloader::SetFilePath(const std::string& path)
{
    if (m_TargetSet)
        CloseFile();
    m_TargetSet = false;
    m_OpenFailed = false;
    m_Truncated = false;
    m_BytesWritten = 0;
    m_FailureReason.clear();
    m_Path = path;
    const std::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !CreateDirectoryRecursive(parent))
        return false;
    if (!CreateFileIfMissing(path))
        return false;
    m_TargetSet = true;
    return true;
}

uint64_t RestFileDownloader::OnData(const void* data, uint64_t size)
{
    if (m_OpenFailed || !m_TargetSet)
        return 0;
    if (!m_FileOpen)
    {
        SetFileFlags(m_Path, 10, 10);
        m_Entry.SetPath(ResolvePath(m_Path).c_str());
        m_FileOpen = m_File.Open(m_Entry, FileOpenMode::Write);
        if (!m_FileOpen)
        {
            m_OpenFailed = true;
            FailTaking(FormatString("cannot open %s for writing", m_Path.c_str()));
            return 0;
        }
        m_Truncated = true;
    }
    if (size == 0)
        return 0;
    uint64_t written = 0;
    m_File.Write(size, data, &written);
    m_BytesWritten += written;
    if (written < size)
        FailTaking(FormatString("wrote %llu of %llu bytes to %s", static_cast<unsigned long long>(m_BytesWritten),
                                static_cast<unsigned long long>(m_BytesWritten + size - written), m_Path.c_str()));
    return written;
}

void RestFileDownloader::OnSuccess()
{
    if (m_TargetSet && !CloseFile())
        FailTaking(FormatString("cannot finish writing %s (%llu bytes)", m_Path.c_str(),
                                static_cast<unsigned long long>(m_BytesWritten)));
    if (!m_FailureReason.empty())
    {
        OnFailure();
        return;
    }
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    if (m_TargetSet)
        CloseFile();
    // A file truncated for a body that did not arrive whole would be read as good: it goes.
    if (m_Truncated && !m_FailureReason.empty())
    {
        DeletePathIfExists(m_Path, false);
        m_Truncated = false;
    }
    RestDownloader::OnFailure();
}

// ---- Response evaluation --------------------------------------------------------------------

namespace
{
int32_t LeadingDecimal(const std::string& text)
{
    int64_t value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000)
        value = value * 10 + (text[i++] - '0');
    return static_cast<int32_t>(value);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
} // namespace

RestResponse EvaluateRestResponse(const std::string& headerText, const std::string* errorText, int32_t knownStatus)
{
    RestResponse response;
    bool sawStatusLine = false;
    bool sawHeader = false;
    for (std::string line : Split(headerText, '\n'))
    {
        // The web request layer ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!sawHeader && line.compare(0, 4, "HTTP") == 0)
        {
            std::vector<std::string> parts = Split(line, ' ');
            if (parts.size() >= 2)
            {
                response.status = LeadingDecimal(parts[1]);
                sawStatusLine = true;
            }
            continue;
        }
        if (line.size() < 2)
            continue;
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        sawHeader = true;
        response.headers[WWWRestClient::ToUpperAscii(line.substr(0, separator))] = line.substr(separator + 2);
    }
    if (errorText != nullptr)
    {
        response.status = LeadingDecimal(*errorText);
        if (response.status == 0 && knownStatus >= 100)
            response.status = knownStatus;
    }
    else if (!sawStatusLine)
        response.status = knownStatus >= 100 ? knownStatus : 200;
    response.success = response.status >= 200 && response.status <= 204;
    return response;
}

// ---- WWWRestClient --------------------------------------------------------------------------

WWWRestClient::~WWWRestClient()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    ReleaseRequestLocked();
}

void WWWRestClient::ReleaseRequestLocked()
{
    if (m_Request != nullptr)
        m_Request->Release();
    m_Request = nullptr;
}

void WWWRestClient::Reset()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Status = 0;
    m_ResponseState = 0;
    m_ResponseHeaders.clear();
    ReleaseRequestLocked();
    if (m_Downloader != nullptr)
        m_Downloader->Reset();
}

bool WWWRestClient::Start()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    Reset();
    HeaderMap headers;
    for (const auto& [name, value] : m_RequestHeaders)
        headers[name] = value;
    const int64_t length = m_PostData != nullptr && m_PostLength > 0 ? static_cast<int64_t>(m_PostLength) : -1;
    m_Request = WWW::Create(m_Address.c_str(), length > 0 ? m_PostData : nullptr, length, headers, false, Hash128(), 0);
    return m_Request != nullptr;
}

void WWWRestClient::SetRequestHeader(const std::string& name, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_RequestHeaders[name] = value;
}

bool WWWRestClient::HasRequest()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Request != nullptr;
}

bool WWWRestClient::IsDone()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Request != nullptr && m_Request->IsDone();
}

void WWWRestClient::EvaluateLocked()
{
    if (m_ResponseState != 0 || m_Request == nullptr)
        return;
    // The web request layer reports an HTTP error status as an error text (with the status
    // already known) before the transfer completes: such a request is evaluated at once.
    const std::optional<std::string> error = m_Request->GetError();
    if (!error.has_value() && !m_Request->IsDone())
        return;
    int32_t known = 0;
    if (iPhoneWWW* platform = dynamic_cast<iPhoneWWW*>(m_Request))
        known = static_cast<int32_t>(platform->GetStatusCode());
    RestResponse response = EvaluateRestResponse(m_Request->GetResponseHeaders(), error ? &*error : nullptr, known);
    m_Status = response.status;
    m_ResponseHeaders = std::move(response.headers);
    m_ResponseState = response.success ? 1 : 2;
}

int32_t WWWRestClient::GetResponseCode()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    EvaluateLocked();
    return m_Status;
}

WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    EvaluateLocked();
    return m_ResponseHeaders;
}

void WWWRestClient::Poll()
{
    RestDownloader* downloader = nullptr;
    WWW* request = nullptr;
    bool success = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (m_Downloader == nullptr || m_Request == nullptr)
            return;
        if (!m_Request->IsDone() && !m_Request->GetError().has_value())
            return;
        EvaluateLocked();
        success = m_ResponseState == 1;
        downloader = m_Downloader;
        // The handle leaves the client here; the listener may start the next request at once.
        request = m_Request;
        m_Request = nullptr;
    }
    if (success)
    {
        const uint64_t size = request->GetSize();
        const uint64_t taken = downloader->OnData(request->GetData(), size);
        request->Release();
        // A body the sink could not take whole is no success, whatever the server answered.
        if (taken < size)
            downloader->FailTaking(FormatString("took %llu of %llu bytes", static_cast<unsigned long long>(taken),
                                                static_cast<unsigned long long>(size)));
        if (!downloader->GetFailureReason().empty())
            downloader->OnFailure();
        else
            downloader->OnSuccess();
    }
    else
    {
        request->Release();
        downloader->OnFailure();
    }
}
} // namespace QuellinEngine::CloudWebService

#include "Kits/SystemShell/Seam/SeamRecorder.h"

namespace plat
{
void SeamRecorder::record(std::string_view function, std::string_view arguments)
{
    std::string line;
    line.reserve(function.size() + arguments.size() + 2);
    line.append(function);
    line.push_back('(');
    line.append(arguments);
    line.push_back(')');
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Calls.push_back(std::move(line));
}

std::vector<std::string> SeamRecorder::calls() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Calls;
}

std::string SeamRecorder::trace() const
{
    std::string text;
    std::lock_guard<std::mutex> guard(m_Lock);
    for (const std::string& call : m_Calls)
    {
        text += call;
        text.push_back('\n');
    }
    return text;
}

size_t SeamRecorder::count(std::string_view function) const
{
    size_t count = 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    for (const std::string& call : m_Calls)
    {
        if (call.size() > function.size() && call.compare(0, function.size(), function) == 0 &&
            call[function.size()] == '(')
            ++count;
    }
    return count;
}

void SeamRecorder::setAnswer(std::string_view function, Value answer)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Answers[std::string(function)] = std::move(answer);
}

Value SeamRecorder::answer(std::string_view function, const Value& fallback) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Answers.find(function);
    return found != m_Answers.end() ? found->second : fallback;
}

void SeamRecorder::clearCalls()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Calls.clear();
}

void SeamRecorder::reset()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Calls.clear();
    m_Answers.clear();
}

std::string SeamRecorder::quote(const char* text)
{
    if (!text)
        return "null";
    std::string out = "\"";
    for (const char* p = text; *p; ++p)
    {
        if (*p == '"' || *p == '\\')
            out.push_back('\\');
        out.push_back(*p);
    }
    out.push_back('"');
    return out;
}
} // namespace plat

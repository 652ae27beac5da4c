// Web requests: 64 KiB downloads from a loopback server through WWW and the shell's transport,
// against the same transfers made with curl_easy_perform on one thread; and parsing a 40-line
// response header block into the header map, against splitting it into a std::map.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <map>
#include <string>

#include "Runtime/Assets/WebRequest/HeaderMap.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace
{
LoopbackHttpServer& Server()
{
    static LoopbackHttpServer* s_Server = [] {
        auto* server = new LoopbackHttpServer();
        server->setRoute("/64k", 200, {{"Content-Type", "application/octet-stream"}}, std::string(65536, 'w'));
        return server;
    }();
    return *s_Server;
}

void WWWGet64K(benchmark::State& state)
{
    SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
    const std::string url = Server().url("/64k");
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, HeaderMap(), false, Hash128(), 0);
        www->BlockUntilDone();
        if (www->GetSize() != 65536)
            state.SkipWithError("short download");
        www->Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WWWGet64K)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void CurlGet64K(benchmark::State& state)
{
    const std::string url = Server().url("/64k");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state)
    {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (body.size() != 65536)
            state.SkipWithError("short download");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CurlGet64K)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

const std::string& HeaderBlock()
{
    static const std::string s_Text = [] {
        std::string text = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < 39; ++i)
            text += "X-Header-" + std::to_string(i) + ": value number " + std::to_string(i * 7919) + "\r\n";
        return text + "\r\n";
    }();
    return s_Text;
}

void ParseHeaderMap40(benchmark::State& state)
{
    const std::string& text = HeaderBlock();
    for (auto _ : state)
    {
        HeaderMap headers;
        ParseHeaders(headers, text);
        benchmark::DoNotOptimize(headers);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseHeaderMap40);

// The plain split: each line at its first ": ", into a std::map.
void SplitStdMap40(benchmark::State& state)
{
    const std::string& text = HeaderBlock();
    for (auto _ : state)
    {
        std::map<std::string, std::string> headers;
        size_t position = 0;
        while (position < text.size())
        {
            size_t end = text.find("\r\n", position);
            if (end == std::string::npos)
                end = text.size();
            size_t colon = text.find(": ", position);
            if (colon != std::string::npos && colon < end)
                headers[text.substr(position, colon - position)] = text.substr(colon + 2, end - colon - 2);
            position = end + 2;
        }
        benchmark::DoNotOptimize(headers);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SplitStdMap40);
} // namespace

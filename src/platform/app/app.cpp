#include "platform/app/app.h"

#include <atomic>
#include <cctype>
#include <mutex>

#include "platform/core/log.h"

namespace bh {
namespace {

std::mutex gMutex;
App::Launcher gLauncher;  // empty: record only
std::vector<std::string> gOpened;
std::atomic<bool> gQuit{false};

constexpr size_t kMaxAddress = 2048;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool HostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

// Characters a URL may carry after its host. No shell ever reads the address, but the opener
// (xdg-open) is itself a script that hands it on to others, so characters a shell would read
// as something else are left out too: they are rare in real links and can be written as %XX.
bool PathChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '/':
        case '?':
        case '#':
        case '&':
        case '+':
        case ',':
        case '=':
        case ':':
        case '%':
        case '@': return true;
        default: return false;
    }
}

// Shows an address in an error line without letting control characters into the log.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 200)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (text.size() > 200) out += "...";
    return out;
}

}  // namespace

bool App::IsPlainWebAddress(std::string_view a) {
    if (a.empty() || a.size() > kMaxAddress) return false;
    size_t at;
    if (StartsWithNoCase(a, "https://")) at = 8;
    else if (StartsWithNoCase(a, "http://")) at = 7;
    else return false;
    // Host: labels of letters, digits and dashes between dots; no empty label.
    size_t hostStart = at;
    while (at < a.size() && HostChar(a[at])) ++at;
    std::string_view host = a.substr(hostStart, at - hostStart);
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.front() == '-' ||
        host.find("..") != std::string_view::npos)
        return false;
    if (at < a.size() && a[at] == ':') {
        size_t portStart = ++at;
        while (at < a.size() && std::isdigit(static_cast<unsigned char>(a[at]))) ++at;
        if (at == portStart || at - portStart > 5) return false;
    }
    if (at == a.size()) return true;
    // Whatever follows the authority starts a path, query or fragment; '@' here would mean
    // the "host" was really a user name.
    if (a[at] != '/' && a[at] != '?' && a[at] != '#') return false;
    for (; at < a.size(); ++at)
        if (!PathChar(a[at])) return false;
    return true;
}

bool App::OpenURL(std::string_view address) {
    if (!IsPlainWebAddress(address)) {
        Log::Error("App.OpenURL: refused \"" + Printable(address) + "\": not a plain http or https address");
        return false;
    }
    Launcher launcher;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gOpened.emplace_back(address);
        launcher = gLauncher;
    }
    if (!launcher) return true;
    if (!launcher({"xdg-open", std::string(address)})) {
        Log::Error("App.OpenURL: could not start xdg-open for " + std::string(address));
        return false;
    }
    return true;
}

void App::UseSystemBrowser() { SetLauncher(&App::SpawnDetached); }

void App::SetLauncher(Launcher launcher) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLauncher = std::move(launcher);
}

std::vector<std::string> App::OpenedAddresses() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gOpened;
}

void App::ClearOpened() {
    std::lock_guard<std::mutex> lock(gMutex);
    gOpened.clear();
}

void App::Quit() { gQuit.store(true); }
bool App::QuitRequested() { return gQuit.load(); }
void App::ResetQuit() { gQuit.store(false); }

}  // namespace bh

#pragma once

#include <functional>
#include <string>
#include <vector>

namespace twinsift {

// Called when the desktop could not open what it was handed: at once, or later from the event
// loop of the thread that asked, once the handler has answered. Never called on success.
using OpenFailed = std::function<void()>;

// The desktop's services: opening things with the user's default handler and starting programs.
// None of them waits for what it starts.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a local folder or file with the desktop's default handler.
    virtual void OpenPath(const std::string& path, OpenFailed failed) = 0;
    // Opens the folder of a file in the file manager with the file selected; where no file
    // manager offers that, opens the folder (ending in a slash) as OpenPath does.
    virtual void ShowInFolder(const std::string& file, const std::string& folder, OpenFailed failed) = 0;
    // Opens a web address in the default browser.
    virtual void OpenUrl(const std::string& url, OpenFailed failed) = 0;
    // Starts a program, without arguments, detached from this one; false when it could not start.
    virtual bool StartProgram(const std::string& program) = 0;
};

// The running desktop session: xdg-open for folders, files and web addresses, the file manager
// over the session's D-Bus (org.freedesktop.FileManager1).
class SystemDesktop final : public Desktop {
public:
    void OpenPath(const std::string& path, OpenFailed failed) override;
    void ShowInFolder(const std::string& file, const std::string& folder, OpenFailed failed) override;
    void OpenUrl(const std::string& url, OpenFailed failed) override;
    bool StartProgram(const std::string& program) override;
};

// Writes down every request and starts nothing: for tests and the screenshot tool. Told to
// fail, it answers every request as a desktop without a handler would.
class RecordingDesktop final : public Desktop {
public:
    struct Request {
        enum Kind { Path, Url, Program, ShownInFolder } kind;
        std::string target;
        bool operator==(const Request&) const = default;
    };

    void OpenPath(const std::string& path, OpenFailed failed) override { Record(Request::Path, path, failed); }
    void ShowInFolder(const std::string& file, const std::string&, OpenFailed failed) override
    {
        Record(Request::ShownInFolder, file, failed);
    }
    void OpenUrl(const std::string& url, OpenFailed failed) override { Record(Request::Url, url, failed); }
    bool StartProgram(const std::string& program) override { return Record(Request::Program, program, {}); }

    const std::vector<Request>& Requests() const { return m_requests; }
    void Clear() { m_requests.clear(); }
    void SetFailing(bool failing) { m_failing = failing; }

private:
    bool Record(Request::Kind kind, const std::string& target, const OpenFailed& failed)
    {
        m_requests.push_back({kind, target});
        if (m_failing && failed)
            failed();
        return !m_failing;
    }

    std::vector<Request> m_requests;
    bool m_failing = false;
};

}  // namespace twinsift

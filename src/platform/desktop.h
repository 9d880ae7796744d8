#pragma once

#include <string>
#include <vector>

namespace twinsift {

// The desktop's services: opening things with the user's default handler and starting programs.
// None of them waits for what it starts.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a local folder or file with the desktop's default handler.
    virtual bool OpenPath(const std::string& path) = 0;
    // Opens the folder of a file in the file manager with the file selected; where no file
    // manager offers that, opens the folder (ending in a slash) as OpenPath does.
    virtual void ShowInFolder(const std::string& file, const std::string& folder) = 0;
    // Opens a web address in the default browser.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Starts a program, without arguments, detached from this one; false when it could not start.
    virtual bool StartProgram(const std::string& program) = 0;
};

// The running desktop session: xdg handlers through Qt, the file manager over the session's
// D-Bus (org.freedesktop.FileManager1).
class SystemDesktop final : public Desktop {
public:
    bool OpenPath(const std::string& path) override;
    void ShowInFolder(const std::string& file, const std::string& folder) override;
    bool OpenUrl(const std::string& url) override;
    bool StartProgram(const std::string& program) override;
};

// Writes down every request and starts nothing: for tests and the screenshot tool.
class RecordingDesktop final : public Desktop {
public:
    struct Request {
        enum Kind { Path, Url, Program, ShownInFolder } kind;
        std::string target;
        bool operator==(const Request&) const = default;
    };

    bool OpenPath(const std::string& path) override { return Record(Request::Path, path); }
    void ShowInFolder(const std::string& file, const std::string&) override { Record(Request::ShownInFolder, file); }
    bool OpenUrl(const std::string& url) override { return Record(Request::Url, url); }
    bool StartProgram(const std::string& program) override { return Record(Request::Program, program); }

    const std::vector<Request>& Requests() const { return m_requests; }
    void Clear() { m_requests.clear(); }

private:
    bool Record(Request::Kind kind, const std::string& target)
    {
        m_requests.push_back({kind, target});
        return true;
    }

    std::vector<Request> m_requests;
};

}  // namespace twinsift

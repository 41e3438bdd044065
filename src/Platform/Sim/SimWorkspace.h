#pragma once

#include "Platform/Workspace.h"

#include <map>
#include <set>

namespace Platform::Sim {

// The applications a test says are running, and the one in front; `post` delivers a workspace
// notification as the system would.
class SimWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmost;
    std::optional<std::uint64_t> frontWindow;
    std::optional<QString> frontWindowTitle;
    // The numbers of windows that have closed.
    std::set<std::uint64_t> closedWindows;
    std::vector<RunningApplication> running;
    // Installed applications: identity to where they are.
    std::map<QString, QString> installed;
    struct OpenRequest {
        QStringList documents;
        QString application;
        bool activates = false;
    };
    std::vector<OpenRequest> opened;
    // Acts as the system would on an open request (bringing an application forward); whether
    // the request went out.
    std::function<bool(const OpenRequest&)> onOpen;

    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    std::optional<std::uint64_t> frontmostWindowNumber() override { return frontWindow; }
    bool windowLasts(std::uint64_t number) override { return !closedWindows.contains(number); }
    std::optional<QString> frontmostWindowTitle() override { return frontWindowTitle; }
    std::vector<RunningApplication> runningApplications() override { return running; }
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override {
        const auto found = installed.find(bundleIdentifier);
        return found == installed.end() ? std::nullopt : std::optional(found->second);
    }
    void open(const QStringList& documents, const QString& application, bool activates,
              std::function<void(bool)> done) override {
        opened.push_back({documents, application, activates});
        done(onOpen ? onOpen(opened.back()) : true);
    }
    int addObserver(Observer observer) override {
        observers[nextId] = std::move(observer);
        return nextId++;
    }
    void removeObserver(int id) override { observers.erase(id); }

    void post(Notification notification) {
        const auto current = observers;
        for (const auto& [id, observer] : current)
            observer(notification);
    }
    std::size_t observerCount() const { return observers.size(); }

private:
    std::map<int, Observer> observers;
    int nextId = 1;
};

} // namespace Platform::Sim

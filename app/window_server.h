#pragma once

#include "app/command_line.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

// One window per user: the first start listens on a local socket; a later start hands its
// files and page to that window and ends. Nothing here touches a widget.

// What a later start hands to the open window.
struct WindowRequest
{
    StartPage page = StartPage::Unchanged;
    // Absolute paths: the open window runs in another working folder.
    QStringList files;
};

// How the open window answered.
enum class HandOver {
    // No window answered: this start opens its own.
    NoWindow,
    Taken,
    // A job holds the busy state: the files were not opened.
    RefusedWhileBusy,
};

// The socket of this user's window: in the user's runtime folder, which only the user can
// enter.
QString windowSocketName();

// Hands the request to the window listening at name. NoWindow when none answers in time.
HandOver handOverToOpenWindow(const QString& name, const WindowRequest& request,
                              int timeoutMs = 5000);

// The open window's side of the socket.
class WindowServer : public QObject
{
    Q_OBJECT
public:
    explicit WindowServer(QObject* parent = nullptr);
    ~WindowServer() override;

    // Listens at name, for this user only. A socket left behind by a run that ended without
    // removing it (a crash) is taken over. False when another window answers at name, or
    // the socket cannot be made.
    bool listen(const QString& name);
    bool isListening() const;
    QString socketPath() const;

    // Whether the window takes a request now; without it every request is taken.
    void setTakes(std::function<bool(const WindowRequest&)> takes) { m_takes = std::move(takes); }

signals:
    // After the answer has gone back to the later start.
    void requested(const WindowRequest& request, bool taken);

private:
    void readRequest(QLocalSocket* socket);

    QLocalServer* m_server;
    std::function<bool(const WindowRequest&)> m_takes;
};

#pragma once
// One running copy per user: the first start holds a lock and listens; a
// second start finds the lock, asks the first to come to the front and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tsl::shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key names the lock and the channel; the default is per user.
    explicit SingleInstance(QString key = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other copy runs: this one now holds the lock and listens.
    bool tryBecomeFirst();
    // Asks the running copy to show its main window; true when it answered.
    // `dataSource` is the data source this start was to log on to (empty:
    // none named), which the running copy is told.
    bool ActivatePrevInstance(const QString& dataSource = QString());
    // What the first copy does when a later one asks it to come forward,
    // with the data source the later start named (empty: none).
    std::function<void(const QString& dataSource)> onActivate;

    static QString defaultKey();

private:
    QString key_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tsl::shell

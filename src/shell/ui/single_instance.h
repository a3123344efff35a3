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
    // Also true, with cannotTell() set, when the lock cannot be made at all
    // (its folder cannot be written): nobody knows then whether another
    // copy runs, and this one goes on.
    bool tryBecomeFirst();
    // Why this start cannot tell whether another copy runs, in words for the
    // user (translate takes each English sentence with its marks to the
    // user's language): the lock's folder cannot be written, or (after an
    // ActivatePrevInstance that got no answer) another program holds the
    // lock but does not answer. Empty when it can tell.
    QString cannotTell(const std::function<QString(const QString&)>& translate = {}) const;
    // Asks the running copy to show its main window; true when it answered.
    // `dataSource` is the data source this start was to log on to (empty:
    // none named), which the running copy is told.
    bool ActivatePrevInstance(const QString& dataSource = QString());
    // What the first copy does when a later one asks it to come forward,
    // with the data source the later start named (empty: none).
    std::function<void(const QString& dataSource)> onActivate;

    static QString defaultKey();

private:
    enum class Unsure { No, LockNotMade, NoAnswer };
    Unsure unsure_ = Unsure::No;
    QString lockPath_;
    QString lockError_;   // the system's word on the lock that could not be made
    QString key_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tsl::shell

#pragma once
// frm_About: the program's name, version and build, and the maker's notice.
#include "tessaly_version.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tsl::shell {

class frm_About : public QDialog {
    Q_OBJECT
public:
    explicit frm_About(QWidget* parent = nullptr);
    QLabel* lblVersion = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The version line of the About window and of the splash panel: the
// build's own version, as the error log writes it.
inline constexpr int kVersionMajor = version::kMajor;
inline constexpr int kVersionMinor = version::kMinor;
inline constexpr int kVersionBuild = version::kBuild;

} // namespace tsl::shell

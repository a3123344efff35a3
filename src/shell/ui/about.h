#pragma once
// frm_About: the program's name, version and build, and the maker's notice.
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

// The version line of the About window and of the splash panel.
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 1;
inline constexpr int kVersionBuild = 33;

} // namespace tsl::shell

/*
 * Builds the borderless About dialog, which shows the program's name, the version line, a drawn
 * logo, three notices and an OK button. The constructor creates and lays out the widgets, then
 * does the load work: it translates the form unless the current language is "english", sets a
 * white background, fills the version line from the build's version constants and fixes the size.
 * Failures in that work, and in the OK click, restore the override cursor and are reported under
 * the procedure names frm_About.Form_Load and frm_About.cmdOK_Click. paintEvent draws the frame
 * that the missing window border would otherwise give.
 */
#include "shell/ui/about.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "shell/ui/session_helpers.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsl::shell {

frm_About::frm_About(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_About"));
    setWindowTitle(QStringLiteral("About..."));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);

    auto* name = new QLabel(QStringLiteral("Tessaly"), this);
    name->setObjectName(QStringLiteral("Label7"));
    QFont nf(QStringLiteral("Tahoma"));
    // 8.25 × 1.6 gives 13.2 points.
    nf.setPointSizeF(8.25 * 1.6);
    nf.setBold(true);
    name->setFont(nf);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* logo = new QLabel(this);
    // A transparent 48×48 image: a blue disc inset 4 px on each side (40 px across), with two
    // white 3 px strokes meeting at (22,18).
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 90, 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(4, 4, 40, 40);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(14, 30, 22, 18);
        p.drawLine(22, 18, 34, 30);
    }
    logo->setPixmap(pm);
    auto* n1 = new QLabel(QStringLiteral("Calibration datasheets and manual calibrations."), this);
    auto* n2 = new QLabel(QStringLiteral("Part of the Quorvin family of calibration products."), this);
    auto* n3 = new QLabel(QStringLiteral("All rights reserved."), this);
    QFont bold = n3->font();
    bold.setBold(true);
    n3->setFont(bold);
    n3->setAlignment(Qt::AlignHCenter);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);

    // Makes a new sunken horizontal rule on each call, because one widget can sit in a layout only
    // once; it is called twice.
    auto line = [this] {
        auto* l = new QFrame(this);
        l->setFrameShape(QFrame::HLine);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(name);
    names->addWidget(lblVersion);
    // Stretch 1 gives the extra width to the name and version column, so the logo stays at the top
    // right.
    top->addLayout(names, 1);
    top->addWidget(logo, 0, Qt::AlignTop | Qt::AlignRight);
    v->addLayout(top);
    v->addWidget(line());
    v->addWidget(n1);
    v->addWidget(n2);
    v->addWidget(line());
    v->addWidget(n3);
    auto* b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(cmdOK);
    v->addLayout(b);

    connect(cmdOK, &QPushButton::clicked, this, [this] {
        try {
            accept();
        } catch (const std::exception&) {
            QApplication::restoreOverrideCursor();
            core::reportCurrentError(QStringLiteral("frm_About.cmdOK_Click"));
        }
    });

    try {
        // Pending events are processed after translating, before the rest of the load runs.
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            QApplication::processEvents();
        }
        QPalette pal = palette();
        // Without setAutoFillBackground above, this window colour would not be painted.
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        SetMyIcon(this);
        // The version line in the window's language, as the splash shows it.
        lblVersion->setText(core::Translate(QStringLiteral("Version")) + QStringLiteral(": %1.%2 ").arg(kVersionMajor).arg(kVersionMinor) +
                            core::Translate(QStringLiteral("Build")) + QStringLiteral(": %1").arg(kVersionBuild));
        // 5055 by 3060 twips, or what the texts need in the window's language.
        setFixedSize(sizeHint().expandedTo(QSize(337, 204)));
    } catch (const std::exception&) {
        QApplication::restoreOverrideCursor();
        core::reportCurrentError(QStringLiteral("frm_About.Form_Load"));
    }
}

void frm_About::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    // The thin frame along the whole edge of the borderless window.
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    // A stroked rectangle covers its size plus the pen width. For a 337-px-wide window, the
    // adjusted rect is 336 wide, so the 1-px line lands on columns 0 and 336, inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace tsl::shell

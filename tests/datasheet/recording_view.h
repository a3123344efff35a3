/*
 * Implements each DesignerView callback it overrides by appending a name to calls, counting, or
 * storing the argument in a public field, so a test drives the editor and then reads back what the
 * view was told.
 */
#pragma once
// A designer view that records what the datasheet procedures asked of it.
#include "datasheet/editor.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace tsl::ds::testing {

class RecordingView : public DesignerView {
public:
    void resetGrid() override { calls << QStringLiteral("resetGrid"); }
    void refreshGrid() override { calls << QStringLiteral("refreshGrid"); }
    // A negative row or column leaves that coordinate as it was, so a call can move along one axis
    // only: (-1, 4) from (2, 0) gives (2, 4).
    void setCurrentCell(int row, int col) override {
        if (row >= 0) currentRow = row;
        if (col >= 0) currentCol = col;
    }
    void setRadioButtons(int index) override { radio = index; }
    void clearInstructionLabel() override { calls << QStringLiteral("clearInstructionLabel"); }
    void commandsChanged(const CommandStates& s) override { commands = s; }
    void captionChanged(const QString& c) override { caption = c; }
    void setBusy(bool b) override { busy = b; }
    void flashCheckButton() override { ++flashes; }
    void setMarqueeStyle(Marquee m) override { marquees.push_back(m); }
    void enableInsertButton() override { calls << QStringLiteral("enableInsertButton"); }
    // Counts first, then runs the renumber hook only when a test has set one.
    void renumberRows() override { ++renumbers; if (renumber) renumber(); }

    QStringList calls;
    // -1 in these three fields means the editor never set them.
    int currentRow = -1;
    int currentCol = -1;
    int radio = -1;
    CommandStates commands;
    QString caption;
    bool busy = false;
    int flashes = 0;
    int renumbers = 0;
    std::function<void()> renumber;
    std::vector<Marquee> marquees;
};

} // namespace tsl::ds::testing

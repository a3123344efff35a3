/*
 * Stands in for the designer's window in tests. It keeps the grid's cursor and first visible row
 * in public fields the Designer reads through the overrides, and stores whatever the Designer last
 * sent (enables, auto-sized columns, list state, clipboard clears) for tests to inspect. It
 * attaches itself to the given Designer on construction and detaches on destruction, so it must
 * not outlive that Designer.
 */
#pragma once
// A designer window without widgets: it keeps the grid's cursor and view
// position and records the enabled states it is shown.
#include "designer/designer.h"

namespace tsl::designer::testing {

class FakeWindow : public DesignerWindow {
public:
    explicit FakeWindow(Designer& d) : d_(d) { d.setWindow(this); }
    ~FakeWindow() override { d_.setWindow(nullptr); }

    int currentRow() const override { return row; }
    int currentColumn() const override { return col; }
    // A negative coordinate leaves that one unchanged, so setCurrentCell(-1, 3) moves only the
    // column.
    void setCurrentCell(int r, int c) override {
        if (r >= 0) row = r;
        if (c >= 0) col = c;
    }
    void setCurrentColumn(int c) override { col = c; }
    int firstVisibleRow() const override { return first; }
    // Clamped at 0 only: setFirstVisibleRow(-2) gives 0, and there is no upper bound.
    void setFirstVisibleRow(int r) override { first = std::max(r, 0); }
    int visibleRowCount() const override { return shown; }
    void enablesChanged(const Enables& e) override { enables = e; }
    void autoRenumberChanged(bool checked) override { autoRenumber = checked; }
    void autoSizeColumns(const QList<int>& cols) override { autoSized = cols; }
    void showTestTypeList(int selected) override {
        listShown = true;
        listSelected = selected;
    }
    void hideTestTypeList() override { listShown = false; }
    void clearClipboard() override { ++clipboardClears; }

    int row = 0;
    // The cursor starts in column 1, not 0.
    int col = 1;
    int first = 0;
    int shown = 10;
    Enables enables;
    bool autoRenumber = false;
    QList<int> autoSized;
    bool listShown = false;
    // Stays -1 until showTestTypeList is called.
    int listSelected = -1;
    int clipboardClears = 0;

private:
    Designer& d_;
};

} // namespace tsl::designer::testing

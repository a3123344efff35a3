#pragma once
// The command codes of the word-processor control: each menu item of the
// instructions editor that runs a command sends one of these, and the
// control's own toolbar and keys run them the same way.
namespace tsl::richtext::wp {

enum Command : int {
    SelectAll = 625,
    NewDocument = 626,
    OpenDocument = 627,
    Cut = 628,
    Copy = 629,
    Paste = 630,
    PasteSpecial = 631,
    Find = 633,
    Replace = 636,
    Undo = 638,
    Save = 640,
    Print = 643,
    PageLayout = 644,
    PrinterSetup = 645,
    CharNormal = 647,
    Bold = 648,
    Underline = 649,
    Italic = 650,
    Superscript = 652,
    Subscript = 653,
    TextColor = 654,
    Fonts = 655,
    ParaNormal = 656,
    Center = 657,
    RightJustify = 658,
    DoubleSpace = 661,
    JustifyBoth = 663,
    PageBreak = 670,
    SectionBreak = 672,
    PageMode = 674,        // toggles
    ColumnBreak = 675,
    EditHeaderFooter = 677,  // toggles
    Ruler = 680,           // toggles
    ToolBar = 681,         // toggles
    StatusRibbon = 682,    // toggles
    ParaBorder = 691,
    InsertTable = 694,
    InsertRow = 695,
    SplitCells = 696,
    MergeCells = 697,
    DeleteCells = 698,
    ShowGridlines = 699,   // toggles
    RowPosition = 700,
    CellBorder = 701,
    CellShading = 702,
    RowHeight = 703,
    InsertColumn = 704,
    BackgroundColor = 711,
    PrintPreview = 717,    // toggles
    PageNumber = 719,
    ParaSpacing = 720,
    Bullet = 729,
    Style = 731,
    Zoom = 733,
    FittedView = 739,      // toggles
    Repaginate = 744,      // lays the text out again after set-up or new text
    Redo = 747,
    Numbering = 748,
    ParaBackColor = 749,
    CellVertAlign = 750,
    SelectColumn = 751,
    PageCount = 752,
    HeaderRow = 762,
    KeepRowTogether = 764,
    CellColor = 765,
    DateTime = 770,
    // Makes the page-mode command that follows switch page mode on rather
    // than toggle it, so that "page mode, this, page mode" always ends in
    // page mode whatever the mode was before.
    PageModeOn = 8192,
};

// Kinds of header and footer for deleteHeaderFooter.
enum HeaderFooterKind : int { Footer = 16, Header = 17, FirstPageHeader = 25, FirstPageFooter = 26 };

// Every code above that runCommand knows, in menu order.
inline constexpr int kAllCommands[] = {
    NewDocument, OpenDocument, Save, PageLayout, PrinterSetup, Print, PrintPreview,
    Cut, Copy, Paste, PasteSpecial, Undo, Redo, SelectAll, Find, Replace, EditHeaderFooter,
    PageMode, FittedView, Ruler, ToolBar, StatusRibbon, Zoom,
    PageBreak, SectionBreak, ColumnBreak, PageNumber, PageCount, DateTime,
    CharNormal, Bold, Underline, Italic, Superscript, Subscript, Fonts, Style, TextColor, BackgroundColor,
    ParaNormal, Center, RightJustify, JustifyBoth, DoubleSpace, ParaBorder, ParaSpacing, ParaBackColor, Bullet,
    Numbering,
    InsertTable, InsertRow, InsertColumn, MergeCells, SplitCells, DeleteCells, RowPosition, RowHeight, HeaderRow,
    KeepRowTogether, CellBorder, CellShading, CellColor, CellVertAlign, SelectColumn, ShowGridlines,
    Repaginate, PageModeOn};

} // namespace tsl::richtext::wp

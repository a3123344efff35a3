#pragma once
// A report file as the program reads it: the page, the ordered parameters, the
// datasets (read-only SELECT statements) and the bands with their elements.
// The text format is described in docs/report-format.md; the parser here
// turns a file into a ReportDefinition or refuses it with a ReportFailure that
// names the line at fault. Lengths are millimetres throughout.
#include "platform/failure.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace tsl::reports {

// The number of every failure that comes from a report file itself (not ours,
// damaged, or asking for something the format does not allow).
constexpr qint32 ErrReportFile = 321;

// A text of the engine's failures in the user's language (the language
// file's translation of the English text); the words of the report format
// it quotes (sections, keys, SELECT) stay as the file writes them.
QString inUserLanguage(const char* english);

class ReportFailure : public platform::Failure {
public:
    explicit ReportFailure(const QString& description, qint32 number = ErrReportFile)
        : platform::Failure(number, description) {}
};

// The first line of every report file of ours.
inline constexpr const char* kReportMagic = "TESSALY REPORT";
inline constexpr int kReportFormatVersion = 1;

struct PageSetup {
    QString paperName = QStringLiteral("Letter");
    QSizeF paperMm{215.9, 279.4};     // portrait: width below height
    int orientation = 1;              // 1 portrait, 2 landscape
    QMarginsF marginsMm{12.7, 12.7, 12.7, 12.7};

    // The page as printed: landscape swaps the paper's sides.
    QSizeF pageSizeMm() const {
        return orientation == 2 ? QSizeF(paperMm.height(), paperMm.width()) : paperMm;
    }
    // The area inside the margins.
    QRectF contentRectMm() const {
        const QSizeF s = pageSizeMm();
        return QRectF(marginsMm.left(), marginsMm.top(), s.width() - marginsMm.left() - marginsMm.right(),
                      s.height() - marginsMm.top() - marginsMm.bottom());
    }
};

// A field of a text or condition: a dataset's column, a parameter or one of
// the report's own values.
struct FieldRef {
    enum Kind { Column, Parameter, PageNumber, PageCount, Date, Time, Title, RowNumber };
    Kind kind = Column;
    QString dataset;      // lower case; empty: the band's own dataset
    QString name;         // as written (a parameter's name includes "{?" and "}")
    QString key;          // lower-case name for lookups
    QString format;       // after ':' in the braces; empty for the default
};

// A text with fields: literal parts and field parts in order.
struct Template {
    struct Part {
        QString literal;
        bool isField = false;
        FieldRef field;
    };
    QList<Part> parts;
    bool hasFields() const {
        for (const Part& p : parts)
            if (p.isField) return true;
        return false;
    }
};

// When an element or band is printed: always, or by a field's value.
struct Condition {
    enum Op { Always, NotEmpty, Empty, In, NotIn };
    Op op = Always;
    FieldRef field;
    QStringList values;   // trimmed, compared without case
};

struct TextStyle {
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    bool grow = false;        // the height grows to fit the text (implies wrap)
    QColor color = Qt::black;
    QColor fill;              // invalid: none
    double border = 0;        // pen width of a frame around the text; 0 none
    double padding = 0;       // inner space on every side
};

struct Element {
    enum Kind { Text, Line, Box, Image };
    Kind kind = Text;
    QRectF rect;              // Text, Box, Image: inside the band
    QLineF line;              // Line
    TextStyle text;           // Text
    Template content;         // Text
    double penWidth = 0.2;    // Line and Box; 0 draws no outline
    QColor color = Qt::black; // Line and Box outline
    QColor fill;              // Box: invalid means none
    bool stretch = false;     // the height reaches the band's bottom
    QString imageFile;        // Image: a bare file name in the report's folder
    QImage image;             // Image: loaded when the file is read
    Condition when;
    int sourceLine = 0;
};

struct Band {
    bool present = false;
    double heightMm = 0;
    Condition when;
    // Never the first band of a page: where it must go to the next page, the
    // band placed before it goes with it (and the one before that, while
    // each keeps with its previous), under the table heading of those rows.
    bool keepWithPrevious = false;
    QList<Element> elements;
    int sourceLine = 0;
};

// A detail section: one band per row of its dataset, with the table header
// repeated at the top of every page it continues on, an optional grouping and
// a footer after the last row.
struct Detail {
    QString name;             // lower case
    QString dataset;          // lower case
    FieldRef groupBy;         // name empty: no grouping
    Band header;              // the repeating table header
    Band groupHeader;
    Band row;
    Band groupFooter;
    Band footer;
    QList<int> nested;        // details over child datasets of this one, in file order
    bool topLevel = true;
    int sourceLine = 0;
};

struct Dataset {
    QString name;             // lower case
    QString master;           // lower case; empty for a dataset of its own
    QString sql;              // as written, with its {tokens}
    int sourceLine = 0;
};

struct ReportDefinition {
    QString path;             // the file read
    QString folder;           // its folder (images come only from here)
    QString title;
    PageSetup page;
    TextStyle defaultText;    // family and size of every text without its own
    QStringList parameters;   // names as written, "{?asset_ctag}", in the file's order
    QList<Dataset> datasets;  // in the file's order; a master before its children
    Band reportHeader;
    Band pageHeader;
    Band pageFooter;
    Band reportFooter;
    QList<Detail> details;    // in the file's order

    // The dataset of that name, nullptr when there is none.
    const Dataset* dataset(const QString& lowerName) const;
    // The parameter's index (compared without case), -1 when not declared.
    int parameterIndex(const QString& name) const;
    // Whether `ancestor` is the dataset `lowerName` or its master, or that
    // master's master, and so on.
    bool isSelfOrMaster(const QString& ancestor, const QString& lowerName) const;

    // Look-ups by name for the three above, so that a file of thousands of
    // datasets or parameters is read in time proportional to it. The reader
    // keeps them as it adds to the lists (addDataset, addParameter) and
    // completes them at the end (indexMasters); a definition put together
    // otherwise is looked up along its lists.
    void addDataset(const Dataset& d);
    void addParameter(const QString& name);
    void indexMasters();
    struct Lookups {
        QHash<QString, int> datasets;     // name -> its place in datasets
        QHash<QString, int> parameters;   // name case-folded -> its place in parameters
        // Per dataset (its place in datasets), from a walk of the trees of
        // masters and children: the step it was reached at and the last step
        // among its children's; a dataset is a master (at some remove) of
        // those reached between the two.
        std::vector<int> reached, lastBelow;
    } lookups;
};

// Reads a report file. Throws ReportFailure: a missing or unreadable file, a
// file that is not ours, or a damaged one (the message names the line).
ReportDefinition loadReportFile(const QString& path);
// The same from the file's bytes; `path` names it in messages and gives the
// folder of its images.
ReportDefinition parseReport(const QByteArray& bytes, const QString& path);

// The names of the paper sizes a file may give, and their sizes (portrait).
QStringList paperNames();

} // namespace tsl::reports

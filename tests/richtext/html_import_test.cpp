// The import of pasted HTML on its own: however its tables are spelt, the
// nesting it keeps stays within the editor's depth and every word stays,
// in order; what is no table (a comment, a quoted value) is left alone.
#include "richtext/html_import.h"
#include "richtext/html_tables.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"

#include <QRegularExpression>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

using namespace tsl::richtext;

namespace {

int deepestTable(const QTextDocument* d) {
    int most = 0;
    std::function<void(QTextFrame*, int)> walk = [&](QTextFrame* f, int depth) {
        for (QTextFrame* child : f->childFrames()) {
            const int here = depth + (qobject_cast<QTextTable*>(child) ? 1 : 0);
            most = std::max(most, here);
            walk(child, here);
        }
    };
    walk(d->rootFrame(), 0);
    return most;
}

} // namespace

// Tables nested twelve deep, their tags written in the ways Qt's parser
// reads as tables: the import keeps kMaxHtmlTableNesting levels and all the
// words in their order.
TEST(HtmlImport, NestingIsBoundedHoweverTheTablesAreSpelt) {
    struct Case {
        const char* what;
        const char* open;   // the table's start tag
        const char* close;  // its end tag
    };
    const Case cases[] = {
        {"plain", "<table border=1>", "</table>"},
        {"upper case", "<TABLE BORDER=1>", "</TABLE>"},
        {"blanks before the name", "< table>", "</table >"},
        {"a character reference in the name", "<t&#97;ble>", "</table>"},
        {"a quoted '>' in a value", "<table title=\"a>b\" border='1'>", "</table>"},
        {"no end tags at all", "<table>", ""},
        {"cells without rows", "<table>", "</table>"},
    };
    const int levels = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool rows = std::string(c.what) != "cells without rows";
        QString html;
        for (int i = 1; i <= levels; ++i)
            html += QString::fromLatin1(c.open) + (rows ? QStringLiteral("<tr>") : QString()) +
                    QStringLiteral("<td>W%1 <!-- <table><tr><td>hidden --></td><td>").arg(i);
        for (int i = levels; i >= 1; --i)
            html += QStringLiteral("V%1 </td>").arg(i) + (rows ? QStringLiteral("</tr>") : QString()) +
                    QString::fromLatin1(c.close);
        const HtmlAsRtf rtf = htmlAsRtf(html, QFont(QStringLiteral("DejaVu Sans"), 11), 576);
        RichDocument doc;
        ASSERT_TRUE(readRtf(rtf.rtf, doc).ok);
        EXPECT_GE(deepestTable(doc.body()), 1);
        EXPECT_LE(deepestTable(doc.body()), kMaxHtmlTableNesting);
        QStringList expected;
        for (int i = 1; i <= levels; ++i) expected << QStringLiteral("W%1").arg(i);
        for (int i = levels; i >= 1; --i) expected << QStringLiteral("V%1").arg(i);
        const QStringList words =
            doc.body()->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        EXPECT_EQ(words, expected) << rtf.rtf.left(3000).toStdString();
    }
}

// Tables nested as deep as the editor keeps are kept whole.
TEST(HtmlImport, TablesWithinTheDepthAreKept) {
    QString html;
    for (int i = 1; i <= kMaxHtmlTableNesting; ++i) html += QStringLiteral("<table border=1><tr><td>W%1</td><td>").arg(i);
    for (int i = 1; i <= kMaxHtmlTableNesting; ++i) html += QStringLiteral("V</td></tr></table>");
    RichDocument doc;
    ASSERT_TRUE(readRtf(htmlAsRtf(html, QFont(QStringLiteral("DejaVu Sans"), 11), 576).rtf, doc).ok);
    EXPECT_EQ(deepestTable(doc.body()), kMaxHtmlTableNesting);
}

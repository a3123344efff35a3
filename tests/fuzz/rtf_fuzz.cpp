// The RTF reader on any bytes: a document read as far as it goes, written
// back and read again, its sections and page fields looked at.
#include "fuzz_driver.h"

#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QDateTime>
#include <QTextDocument>

using namespace tsl::richtext;

TSL_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = tsl::fuzz::bytesOf(data, size);
    // Pictures may ask for far more memory than their bytes (that limit has
    // tests of its own); here they stay within what the fuzzer allows a run.
    RtfReadLimits limits;
    limits.pictureMemory = 64 * 1024 * 1024;
    RichDocument doc;
    if (looksLikeRtf(bytes)) {
        readRtf(bytes, doc, limits);
    } else {
        readPlainText(bytes, doc);
    }
    const std::vector<Section> sections = doc.sections();
    for (int s = 0; s < int(sections.size()) && s < 16; ++s) sectionPageSetup(doc, s);
    PageFieldContext ctx;
    ctx.now = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
    for (QTextDocument* d : {doc.body(), doc.header(), doc.footer(), doc.firstHeader(), doc.firstFooter()})
        if (d && hasPageFields(d)) updatePageFields(d, ctx);
    // What the writer makes of it reads again.
    RichDocument again;
    readRtf(writeRtf(doc), again, limits);
    return 0;
}

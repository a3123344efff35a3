// The datasheet exchange reader on any bytes: the file's text decoded and
// read as the import reads it, as a paste reads the clipboard, and written
// back in both forms.
#include "fuzz_driver.h"

#include "datasheet/exchange.h"
#include "datasheet/model.h"
#include "datasheet/store.h"

using namespace tsl::ds;

TSL_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = decodeExchangeFile(tsl::fuzz::bytesOf(data, size));

    Datasheet imported;
    Clear_DS_InfoType(imported.header);
    const TextReading reading = ReadDatasheetText(imported, text, ExchangeRead::Import);
    overlongValues(imported);
    const QString file = DatasheetText(imported, ExchangeForm::File, reading.transducer);
    encodeExchangeFile(file + QStringLiteral("\r\n"));

    Datasheet pasted;
    Clear_DS_InfoType(pasted.header);
    ReadDatasheetText(pasted, text.trimmed(), ExchangeRead::Paste);
    DatasheetText(pasted, ExchangeForm::Clipboard, false);
    return 0;
}

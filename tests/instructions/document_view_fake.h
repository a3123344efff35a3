#pragma once
// A stand-in for the instruction editor window: it holds the "control's"
// RTF text and flags, records what the document procedures did to it and
// answers the chooser and the metadata dialog from a script.
#include "instructions/instruction_documents.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace tsl::instructions::testing {

class FakeDocumentView : public DocumentView {
public:
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0 Check the gauge at 0, 50 and 100 psi.\\par}");
    int words = 9;
    bool modified = true;
    QString caption;
    std::vector<QString> loaded;     // every text loaded into the control
    int ignored = 0;
    int afterOpens = 0;
    int focused = 0;
    int busyOn = 0;
    bool busy = false;
    bool throwOnRtf = false;

    // The chooser answers in turn; none left: cancelled.
    std::deque<std::optional<QString>> chooserAnswers;
    std::vector<ChooserRequest> chooserShown;
    // The metadata dialog answers in turn; none left: cancelled.
    std::deque<std::optional<DocInfoType>> metadataAnswers;
    std::vector<std::pair<DocInfoType, bool>> metadataShown;   // what it opened on, title editable

    bool isModified() const override { return modified; }
    int wordCount() const override { return words; }
    QString rtfText() override {
        if (throwOnRtf) throw std::runtime_error("the control gave no text");
        return rtf;
    }
    void loadDocument(const QString& text) override {
        loaded.push_back(text);
        rtf = text;
        modified = false;
    }
    void ignoreCommand() override { ++ignored; }
    void afterOpen() override { ++afterOpens; }
    void focusControl() override { ++focused; }
    void setCaption(const QString& c) override { caption = c; }
    void setBusy(bool on) override {
        if (on && !busy) ++busyOn;
        busy = on;
    }
    void processEvents() override {}
    std::optional<QString> chooseDocument(const ChooserRequest& request) override {
        chooserShown.push_back(request);
        if (chooserAnswers.empty()) return std::nullopt;
        auto a = chooserAnswers.front();
        chooserAnswers.pop_front();
        return a;
    }
    std::optional<DocInfoType> editMetadata(const DocInfoType& info, bool titleEditable) override {
        metadataShown.emplace_back(info, titleEditable);
        if (metadataAnswers.empty()) return std::nullopt;
        auto a = metadataAnswers.front();
        metadataAnswers.pop_front();
        return a;
    }

    // A metadata answer: the given texts, Save pressed.
    static DocInfoType typed(const QString& title, const QString& number = QString(),
                             const QString& author = QString(), const QString& version = QStringLiteral("1.0"),
                             const QString& comments = QString()) {
        DocInfoType d;
        d.Title = title;
        d.DocumentNum = number;
        d.Author = author;
        d.Version = version;
        d.Comments = comments;
        return d;
    }
};

} // namespace tsl::instructions::testing

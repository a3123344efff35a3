#pragma once
// A text put into an entry box at once (pasted or dropped) taken as if it
// were typed key by key: the box's own rule for a typed key decides each
// character, so that a box takes at once only what typing takes.
#include <QChar>
#include <QString>

#include <functional>
#include <optional>

namespace tsl::platform {

// A box's text and where its caret stands.
struct TypedText {
    QString text;
    int caret = 0;
};

// A box's rule for one typed key: its text and caret after `key` is typed
// into `text` with the caret at `caret` and the `selection` characters from
// there selected (the key replaces them); nothing when the box refuses the
// key.
using KeyRule = std::function<std::optional<TypedText>(QChar key, const QString& text, int caret, int selection)>;

// The rule of a box that takes a key as it is where `admits` says so: the
// key replaces the selection.
KeyRule admitting(std::function<bool(QChar key, const QString& text, int caret, int selection)> admits);

// `inserted` typed over the selection [start, start + length) of `text`, key
// by key through `rule`. Nothing when the rule refuses a key, or when the
// text holds a character that no key types (a line end, a tab, any other
// control character): the box then stays as it was.
std::optional<TypedText> typeKeys(const QString& text, int start, int length, const QString& inserted,
                                  const KeyRule& rule);

} // namespace tsl::platform

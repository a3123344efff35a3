#pragma once
// The eight options of the Options dialog in the one row of tsl_Options: read
// as stored when the dialog opens, and written on OK only where the user
// changed them and only while another user has not changed them since.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

namespace tsl::core { struct Options; }
namespace tsl::platform { class Database; }

namespace tsl::shell {

// The columns, in the order the dialog writes them.
enum OptionColumn { AsFound, AsLeft, CertMethod, EnableApproval, Beep, DisableAsLeft, ForceMfgModel, SaveFormFields };
inline constexpr int kOptionColumns = 8;

using OptionValues = std::array<QVariant, kOptionColumns>;

// The column's name in tsl_Options.
QString optionColumnName(int column);

// Whether two values of a column mean the same option: texts without their
// blanks (a Null as the empty text), the method as a number, a switch as on
// or off (any value but 0 is on).
bool sameOption(int column, const QVariant& a, const QVariant& b);

struct OptionsRow {
    bool exists = false;   // the table holds its row
    OptionValues values;   // as stored (Nulls as read)
};

// The row as stored.
OptionsRow readOptionsRow(platform::Database& db);

// Puts the row's options into `options` as the start-up reads them.
void applyOptionsRow(const OptionsRow& row, core::Options& options);

struct OptionsSaved {
    QList<int> written;   // the columns written
    // The columns the user changed that another user changed too since the
    // row was read: not written.
    QList<int> left;
    OptionsRow stored;    // the row as stored after the save
};

// In one transaction: writes each column whose value in `mine` differs from
// `read` (the user changed it) while the stored value is still the one read;
// the others keep what is stored. Without a row, one is inserted with every
// value of `mine`. Throws platform::DbException.
OptionsSaved saveOptionsRow(platform::Database& db, const OptionsRow& read, const OptionValues& mine);

} // namespace tsl::shell

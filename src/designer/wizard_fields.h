#pragma once
// The boxes of the designer's two wizard panels and of its examples, as
// pure rules: which characters each box admits, how a box's text is
// normalised when the focus leaves it, and what the Transducer Wizard's OK
// checks before it runs the generator. The panels themselves are widgets
// (designer/ui/wizard_panels.h); the generators are in datasheet/generators.h.
#include "datasheet/editor.h"
#include "datasheet/generators.h"

#include <QChar>
#include <QString>
#include <optional>

namespace tsl::designer {

// ---- the Test Wizard ---------------------------------------------------------

// The boxes of the Test Wizard with a character filter.
enum class SpecField { Spec0, Spec1, Spec2, Spec3, Spec4, StepSize, Places };

// Whether a typed character is admitted into a Test Wizard box holding
// `text` with `selectionLength` characters selected (Backspace is character
// 8; `sep` is the user's decimal symbol). Enter is handled by the panel.
bool specCharAdmitted(SpecField box, QChar ch, const QString& text, int selectionLength, const QString& sep);

// A number in the standard short text form: plain decimals with the given
// separator, exponent form ("1E-05") only for magnitudes below 0.0001 or from
// 1E15 on. The text of an exponent box that is not a number stays unchanged.
QString exponentToPlain(const QString& text, const QString& sep);

// Leaving the Test Wizard box `index` (0 to 4) holding `text`: the text it shows
// afterwards. `floorText` is the Floor Value box (Spec(4)), whose exponent
// form is normalised whichever box was left; it is updated in place (when
// index is 4 the result is the one to show).
QString specValidate(int index, const QString& text, QString& floorText, const QString& sep);

// Leaving the Step Size box.
QString stepSizeValidate(const QString& text, const QString& sep);

// ---- the Transducer Wizard ---------------------------------------------------

// What a key typed into tb_Trans(index) does.
enum class TransKey { Refuse, Admit, AppendExponent };
TransKey transCharVerdict(int index, QChar ch, const QString& text, const QString& sep);

// Leaving tb_Trans(index) holding `text`: the text it shows afterwards.
// The Floor Value (box 10) is normalised from its exponent form separately
// (exponentToPlain), whichever box was left. The Resolution (box 4), a count
// of places, keeps its whole number.
QString transValidate(int index, const QString& text, const QString& sep);

// The box of the Transducer Wizard a refused OK sends the focus to.
enum class TransBox { InputStart, InputUnits, OutputStart, OutputUnits, StepSize, InputEnd, OutputEnd, Resolution };

struct TransRefusal {
    QString message;     // shown as it stands (already translated)
    TransBox box;
};

// The checks of the Transducer Wizard's OK, in order; nullopt when the run
// may be generated. `startInput`, `startOutput` and `endInput` are the
// captions of the Start and End labels.
std::optional<TransRefusal> checkTransducerFields(const ds::TransducerPanel& p, const QString& startInput,
                                                  const QString& startOutput, const QString& endInput,
                                                  const QString& sep);

// The caption over the % FS box of the Transducer Wizard.
QString transRangeCaption(bool ppm, bool span);

} // namespace tsl::designer

#pragma once
// The seven built-in example datasheets of the designer's Examples menu.
// Each replaces the datasheet in the designer by a new, unsaved, clean
// datasheet: standard ones with their rows written in full, the transducer
// one through the Transducer Wizard's generator.
#include "datasheet/generators.h"

#include <QString>

namespace tsl::designer {

class Designer;

// The examples in menu order.
enum class Example { FourLine, TestTypes, Dmm, PressureGauge, Ammeter, Micrometer, Transducer };
inline constexpr int ExampleCount = 7;

// The menu caption of an example (English).
const char* exampleMenuCaption(Example e);

// Loads an example. When the datasheet has unsaved changes, asks first; false
// when the user cancelled (nothing changed). `trans` is the Transducer
// Wizard's fields: the transducer example fills them and leaves them so.
bool loadExample(Designer& d, Example e, ds::TransducerPanel& trans);

} // namespace tsl::designer

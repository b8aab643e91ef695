// The programs morvas (spin build) and morva (non-spin build); the compile definition
// MORVA_SPIN_BUILD picks one.
#include "geometry/dialogue.h"
#include "geometry/variant.h"
#include "recio/program.h"

#ifndef MORVA_SPIN_BUILD
#error "MORVA_SPIN_BUILD must be defined to 1 (morvas) or 0 (morva)"
#endif

namespace {

constexpr const geometry::BuildVariant& kVariant =
    MORVA_SPIN_BUILD ? geometry::kSpinVariant : geometry::kNonSpinVariant;

void program() {
  geometry::runDialogue(kVariant);
  recio::endProgram();
}

}  // namespace

int main() { recio::runProgram(program); }

// Element symbols, single-bond covalent radii and ball colours for atomic numbers 1 to 94.
//
// The radii are those of B. Cordero et al., "Covalent radii revisited", Dalton Transactions
// 2008, 2832-2838 (Z 1 to 96, from over 228,000 measured bond lengths): sp3 carbon, and the
// low-spin radius where a transition metal has two. One table serves both checks that use
// radii, the lengths of the bonds and the B atoms that come too close.
#include "view/element.h"

#include <array>
#include <cassert>

namespace view {
namespace {

// Colours by family, as ball models have long painted them: white hydrogen, dark carbon,
// blue nitrogen, red oxygen, green halogens, cyan noble gases, violet alkali metals, dark
// green alkaline earths.
// The actinides, which this molecule's heavy atoms often are, each have a blue of their own,
// from sky blue (Ac) to violet (Pu), so that U and Np in one molecule are told apart.
constexpr std::uint32_t kNoble = 0x50D0E0;
constexpr std::uint32_t kAlkali = 0x8040C8;
constexpr std::uint32_t kEarth = 0x3C8C10;
constexpr std::uint32_t kTransition = 0xA8A8B8;
constexpr std::uint32_t kRareEarth = 0x70E8C0;

constexpr std::array<Element, kLastAtomicNumber> kElements{{
    {"H", 0.31, 0xF4F4F4},     {"He", 0.28, kNoble},      {"Li", 1.28, kAlkali},
    {"Be", 0.96, kEarth},      {"B", 0.84, 0xF4A8A0},     {"C", 0.76, 0x505050},
    {"N", 0.71, 0x3050F0},     {"O", 0.66, 0xF02018},     {"F", 0.57, 0x90E050},
    {"Ne", 0.58, kNoble},      {"Na", 1.66, kAlkali},     {"Mg", 1.41, kEarth},
    {"Al", 1.21, 0xB8A8A8},    {"Si", 1.11, 0xE8C098},    {"P", 1.07, 0xF08000},
    {"S", 1.05, 0xF0E030},     {"Cl", 1.02, 0x30D830},    {"Ar", 1.06, kNoble},
    {"K", 2.03, kAlkali},      {"Ca", 1.76, kEarth},      {"Sc", 1.70, kTransition},
    {"Ti", 1.60, 0x9098A0},    {"V", 1.53, kTransition},  {"Cr", 1.39, 0x8898C8},
    {"Mn", 1.39, 0x9C7AC8},    {"Fe", 1.32, 0xE07030},    {"Co", 1.26, 0xE890A0},
    {"Ni", 1.24, 0x50D050},    {"Cu", 1.32, 0xC88040},    {"Zn", 1.22, 0x7880B0},
    {"Ga", 1.22, 0xC09090},    {"Ge", 1.20, 0x689090},    {"As", 1.19, 0xB080E0},
    {"Se", 1.20, 0xF0A000},    {"Br", 1.20, 0xA02828},    {"Kr", 1.16, kNoble},
    {"Rb", 2.20, kAlkali},     {"Sr", 1.95, kEarth},      {"Y", 1.90, kTransition},
    {"Zr", 1.75, kTransition}, {"Nb", 1.64, kTransition}, {"Mo", 1.54, kTransition},
    {"Tc", 1.47, kTransition}, {"Ru", 1.46, kTransition}, {"Rh", 1.42, kTransition},
    {"Pd", 1.39, kTransition}, {"Ag", 1.45, 0xC0C0C8},    {"Cd", 1.44, 0xF0D890},
    {"In", 1.42, 0xA87870},    {"Sn", 1.39, 0x688080},    {"Sb", 1.39, 0x9868B8},
    {"Te", 1.38, 0xD07800},    {"I", 1.39, 0x900090},     {"Xe", 1.40, kNoble},
    {"Cs", 2.44, kAlkali},     {"Ba", 2.15, kEarth},      {"La", 2.07, kRareEarth},
    {"Ce", 2.04, kRareEarth},  {"Pr", 2.03, kRareEarth},  {"Nd", 2.01, kRareEarth},
    {"Pm", 1.99, kRareEarth},  {"Sm", 1.98, kRareEarth},  {"Eu", 1.98, kRareEarth},
    {"Gd", 1.96, kRareEarth},  {"Tb", 1.94, kRareEarth},  {"Dy", 1.92, kRareEarth},
    {"Ho", 1.92, kRareEarth},  {"Er", 1.89, kRareEarth},  {"Tm", 1.90, kRareEarth},
    {"Yb", 1.87, kRareEarth},  {"Lu", 1.87, kRareEarth},  {"Hf", 1.75, kTransition},
    {"Ta", 1.70, kTransition}, {"W", 1.62, kTransition},  {"Re", 1.51, kTransition},
    {"Os", 1.44, kTransition}, {"Ir", 1.41, kTransition}, {"Pt", 1.36, 0xD0D0E0},
    {"Au", 1.36, 0xF0C820},    {"Hg", 1.32, 0xB8B8D0},    {"Tl", 1.45, 0xA85850},
    {"Pb", 1.46, 0x585860},    {"Bi", 1.48, 0x9850B0},    {"Po", 1.40, 0xA86800},
    {"At", 1.50, 0x704F45},    {"Rn", 1.50, kNoble},      {"Fr", 2.60, kAlkali},
    {"Ra", 2.21, kEarth},      {"Ac", 2.15, 0x70B0F8},    {"Th", 2.06, 0x30C0F0},
    {"Pa", 2.00, 0x20A0D8},    {"U", 1.96, 0x1878E8},     {"Np", 1.90, 0x5060D8},
    {"Pu", 1.87, 0x8050D0},
}};

static_assert(kElements[5].symbol == "C" && kElements[93].symbol == "Pu");

}  // namespace

bool isKnownElement(int atomicNumber) {
  return atomicNumber >= kFirstAtomicNumber && atomicNumber <= kLastAtomicNumber;
}

const Element& element(int atomicNumber) {
  assert(isKnownElement(atomicNumber));
  return kElements[static_cast<std::size_t>(atomicNumber - kFirstAtomicNumber)];
}

}  // namespace view

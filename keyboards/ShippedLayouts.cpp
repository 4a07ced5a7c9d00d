// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/ShippedLayouts.h"

namespace krv {
namespace {

// A fixed list ties each layout file to its keyboard and its display name, and the one function
// hands it out as a read-only view. After German the entries follow the file names without their
// extension, not the display names, which is why "Spanish (Latin American)" stands between
// Japanese and Norwegian.
constexpr ShippedLayout kShippedLayouts[] = {
    {"germany.key", "de", "German"},
    {"belgian.key", "be", "Belgian"},
    {"brazilian.key", "br", "Brazilian (ABNT2)"},
    {"canadian-french.key", "ca", "Canadian French"},
    {"czech.key", "cz", "Czech"},
    {"danish.key", "dk", "Danish"},
    {"dutch.key", "nl", "Dutch"},
    {"english-uk.key", "gb", "English (UK)"},
    {"english-us.key", "us", "English (US)"},
    {"english-us-international.key", "us(intl)", "English (US, international with dead keys)"},
    {"finnish.key", "fi", "Finnish"},
    {"french.key", "fr", "French"},
    {"hungarian.key", "hu", "Hungarian"},
    {"icelandic.key", "is", "Icelandic"},
    {"italian.key", "it", "Italian"},
    {"japanese.key", "jp", "Japanese"},
    {"latin-american.key", "latam", "Spanish (Latin American)"},
    {"norwegian.key", "no", "Norwegian"},
    {"polish.key", "pl", "Polish"},
    {"portuguese.key", "pt", "Portuguese"},
    {"spanish.key", "es", "Spanish"},
    {"swedish.key", "se", "Swedish"},
    {"swiss-french.key", "ch(fr)", "Swiss French"},
    {"swiss-german.key", "ch", "Swiss German"},
    {"turkish-q.key", "tr", "Turkish (Q)"},
};

}  // namespace

std::span<const ShippedLayout> ShippedLayouts() {
  // The span takes its length from the array, so a new entry needs no count changed, and the
  // array's static lifetime keeps the view valid.
  return kShippedLayouts;
}

}  // namespace krv

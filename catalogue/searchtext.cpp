/*
 * Decides whether a product search may start, and splits the server's list texts at "|" into combo
 * box entries.
 */
#include "catalogue/searchtext.h"

#include "util/text.h"

namespace tarsel {

bool SearchCriteriaValid(const QString &searchText, int manufacturerIndex, int mainCategoryIndex)
{
    // The text counts after trimming, so "  ab " (two letters) fails and "abc" passes; a chosen
    // manufacturer or main category alone also passes.
    return TrimBlanks(searchText).size() > 2 || manufacturerIndex > 0 || mainCategoryIndex > 0;
}

QStringList SplitFilterList(const QString &text)
{
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

}  // namespace tarsel

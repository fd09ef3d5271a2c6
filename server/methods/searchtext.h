#pragma once
// The two foldings of search texts, side by side. They differ on purpose:
//
// - The stock search works in the client's normal form (NormalizeSearchText:
//   only a-z and the Turkish letters change, so that what the client shows
//   and what the server matches agree) and splits words at every character
//   that is not A-Z or 0-9, so codes like "1K0-615/301" fall apart into
//   their pieces and punctuation never reaches SQL.
// - The customer console's account search (FoldForSearch) folds with the
//   Turkish locale's upper case, also drops the marks of Â Î Û, and keeps
//   every other character: an account is found by a piece of its name,
//   punctuation included ("A.Ş."), with blanks collapsed.
//
// Whoever changes one of them checks that the other is meant to stay.

#include "util/text.h"  // NormalizeSearchText, shared with the client

#include <QString>
#include <QStringList>

namespace tarsel::server {

// ---- stock search ----------------------------------------------------------------

// The words of a text in normal form, in order of appearance (duplicates
// kept): other accented Latin letters reduced to their base letter, split at
// every character that is not A-Z or 0-9.
QStringList SplitSearchWords(const QString &normal);

// The search words of a text: its normal form split as above. Duplicates are
// dropped; order is kept.
QStringList SearchWords(const QString &text);

// ---- account search (customer console) ------------------------------------------------

// Upper case with Turkish rules, then the dotted and dotless I and the
// letters with marks reduced to their plain Latin letter, blanks collapsed.
// "Özkan oto", "OZKAN OTO" and "özkan  otö" fold alike.
QString FoldForSearch(const QString &text);
// The words of a folded search text.
QStringList AccountSearchWords(const QString &text);

}  // namespace tarsel::server

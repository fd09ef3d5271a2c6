#pragma once
// User types of the session record (`MusteriTipi`): 1 and 2 are the
// seller's sales staff, 3 and 4 users of a customer account.

namespace tarsel {

// True for the seller's sales staff (user types 1 and 2): they choose a
// customer account after signing in and may change prices and rates.
inline bool IsSalesStaff(int userType) { return userType == 1 || userType == 2; }

}  // namespace tarsel

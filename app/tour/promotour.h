#pragma once
// The promotion screens in the screenshot tour: the opening advert window
// at start-up, the badges, the announcements, a document download (on its
// way and done), the contact page, the mail form and the password-change
// request window. Nothing is sent to the server; the downloaded document is
// not opened.

namespace tarsel {

class PromoScreens;
class TForm1;
class TourDriver;

void AddPromoTour(TourDriver &tour, TForm1 &form, PromoScreens &promo);

}  // namespace tarsel

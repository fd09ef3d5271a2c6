#pragma once
// Puts the promotion screens into the main window: the badge and advert
// count steps of the start-up batch, the opening adverts in its
// continuation, the push channel and its refresh, the announcements,
// documents and contact tabs, and the menu items "Mail Gönder",
// "Şifre Değiştirme İsteği" and the web site.
//
// Call it once after the window is constructed (after InstallOrderingPath)
// and before FormCreate.

namespace tarsel {

class PromoScreens;
class TForm1;

// The screens are owned by the window.
PromoScreens *InstallPromo(TForm1 &form);

}  // namespace tarsel

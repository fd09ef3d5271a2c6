#pragma once
// Steps the ordering tests share: sending the basket as an order, and what
// they check on the server afterwards (the account's orders and the lines of
// the newest one).

#include "basket/basketlogic.h"
#include "basket/basketpage.h"
#include "basket/onaysip.h"
#include "basket/orderingpath.h"
#include "controls/radiogroup.h"
#include "remote/proxim.h"
#include "tests/support/uitestutil.h"
#include "wire/datatable.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tarsel::test {

// On the basket tab: the first carrier type and its second carrier, "Sipariş
// Gönder", confirmed; waits for the message that the order was sent.
inline void SendTheBasket(OrderingPath &p, const MessageWatcher &messages)
{
    QTest::mouseClick(p.basket->boxkargo->button(0), Qt::LeftButton);
    ASSERT_GT(p.basket->kargocombo->count(), 1);
    p.basket->kargocombo->setCurrentIndex(1);
    WhenModal<TONAYSIP>([&](TONAYSIP *d) { QMetaObject::invokeMethod(d->Button1, "click", Qt::QueuedConnection); });
    QTest::mouseClick(p.basket->Button1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return messages.texts.contains(kOrderSentMessage); }));
}

struct NewestOrder {
    DataTable orders;  // every order of the account (OncekiSiparisler)
    qint32 idno = 0;   // the newest one's number
    DataTable lines;   // its lines (SiparisAyrintisi2)

    std::set<qint32> basketLines() const
    {
        std::set<qint32> s;
        for (std::size_t r = 0; r < lines.rowCount(); ++r) s.insert(lines.int32(r, "SIRANO"));
        return s;
    }
};

inline NewestOrder FetchNewestOrder(TServerMethods1Client &proxy, qint32 carino)
{
    NewestOrder o;
    o.orders = proxy.OncekiSiparisler(carino);
    for (std::size_t r = 0; r < o.orders.rowCount(); ++r) o.idno = std::max(o.idno, o.orders.int32(r, "IDNO"));
    o.lines = proxy.SiparisAyrintisi2(carino, o.idno);
    return o;
}

}  // namespace tarsel::test

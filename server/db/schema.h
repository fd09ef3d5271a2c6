#pragma once
// The schema of each method group, one migration each, in this order
// (see migrations.cpp). A group whose list is still empty adds no migration.

#include <QStringList>

namespace tarsel::server {

QStringList CatalogueSchema();  // migration 2: stock, prices, baskets, orders, carriers
QStringList PromoSchema();      // migration 3: account movements, invoices, adverts, banners, documents, outbox
QStringList HistorySchema();    // migration 4: what the history group needs beyond the above
QStringList SessionSchema();    // migration 5: sessions of signed-in users

class Db;
// Migration 5: the passwords that older versions kept as they were typed
// become Argon2id hashes.
void HashStoredPasswords(Db &db);

}  // namespace tarsel::server

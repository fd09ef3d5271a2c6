#pragma once
// The opening advert window `Tacilisreklam`: one advert at a time, fetched in
// the background with the window's own connection copy; previous and next
// with the buttons or the arrow keys, a click on the picture takes the
// user to what the advert promotes (the window closes accepted), any other
// key or "Kapat" closes it with nothing done.
//
// The background fetch owns the connection copy it uses and its results;
// the window applies them only while it still exists.

#include <QDialog>
#include <QImage>

#include <memory>

class QLabel;
class QPushButton;

namespace tarsel {

class DSConnection;
class TGifResim;
class TSonucBilgisi;

class Tacilisreklam : public QDialog {
    Q_OBJECT
public:
    explicit Tacilisreklam(QWidget *owner);
    ~Tacilisreklam() override;

    // Copies the connection description and the session record, shows advert 1.
    void Ac(QWidget *owner, const DSConnection &c, const TSonucBilgisi &b);
    // Fetches and shows advert i (1-based) in the background.
    void REsimGoster(int i);
    void Previous();
    void Next();

    int sirasi = 1;
    int adet = 0;
    QString arama;

    bool fetching() const { return fetching_; }
    int fetchesDone() const { return fetchesDone_; }

    QLabel *Label1 = nullptr;      // title
    QLabel *cxImage1 = nullptr;    // the picture
    QPushButton *Button1 = nullptr;  // previous
    QPushButton *Button2 = nullptr;  // next
    TGifResim *busy = nullptr;
    QLabel *Label2 = nullptr;      // "2 / 5"
    QPushButton *Button1xxx = nullptr;  // "Kapat"

Q_SIGNALS:
    void fetchFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCounter();
    void pictureClicked();

    std::shared_ptr<DSConnection> con_;
    std::shared_ptr<TSonucBilgisi> Bilgim_;
    bool fetching_ = false;
    int fetchesDone_ = 0;
};

}  // namespace tarsel

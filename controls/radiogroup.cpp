/*
 * Keeps radio buttons, their keys and a QButtonGroup in step. Each button's group id is its index,
 * so checkedId gives the selected index. The group's idClicked is reported as itemClicked only
 * when it names an entry other than chosen_, which setItemIndex also updates.
 */
#include "controls/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace tarsel {

RadioGroup::RadioGroup(const QString &caption, QWidget *parent, int rowsPerColumn)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), grid_(new QGridLayout(this)),
      rowsPerColumn_(rowsPerColumn > 0 ? rowsPerColumn : 1)
{
    grid_->setContentsMargins(8, 4, 8, 4);
    grid_->setVerticalSpacing(2);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        if (index == chosen_) return;
        chosen_ = index;
        Q_EMIT itemClicked(index);
    });
}

void RadioGroup::clear()
{
    // With exclusivity on, the last checked button cannot be unchecked; the
    // buttons are removed anyway.
    for (QRadioButton *b : buttons_) {
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
    keys_.clear();
    chosen_ = -1;
}

void RadioGroup::addItem(const QString &text, qint32 key)
{
    const int index = count();
    auto *b = new QRadioButton(text, this);
    b->setObjectName(QStringLiteral("item%1").arg(index));
    group_->addButton(b, index);
    // Column-major placement: with three rows a column, index 4 goes to row 1, column 1.
    grid_->addWidget(b, index % rowsPerColumn_, index / rowsPerColumn_);
    buttons_.push_back(b);
    keys_.push_back(key);
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    // Setting chosen_ here means a later click on this same entry emits nothing.
    chosen_ = index >= 0 && index < count() ? index : -1;
    if (index >= 0 && index < count()) {
        buttons_[std::size_t(index)]->setChecked(true);
        return;
    }
    // Exclusivity is turned off while unchecking, since an exclusive group keeps its last checked
    // button checked.
    group_->setExclusive(false);
    for (QRadioButton *b : buttons_) b->setChecked(false);
    group_->setExclusive(true);
}

qint32 RadioGroup::key(int index) const { return keys_.at(std::size_t(index)); }

QString RadioGroup::text(int index) const { return buttons_.at(std::size_t(index))->text(); }

}  // namespace tarsel

#include "widgets/velmoiconbutton.h"

VelmoIconButton::VelmoIconButton(QWidget *parent) : QPushButton(parent)
{
    setFixedSize(18, 18);
}

#include "widgets/velmohelpbutton.h"

VelmoHelpButton::VelmoHelpButton(QWidget *parent) : VelmoIconButton(parent) { }

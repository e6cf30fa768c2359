#include "widgets/velmoinfobutton.h"

VelmoInfoButton::VelmoInfoButton(QWidget *parent) : VelmoIconButton(parent) { }

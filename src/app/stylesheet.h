#pragma once

#include <QString>

// The application style sheet: the theme sheet followed directly by the page sheet.
QString applicationStyleSheet();

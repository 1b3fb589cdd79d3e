#pragma once

#include <QPixmap>
#include <QSize>

// The splash picture: a night sky over a line of linked pages, with the program's name.
QPixmap splashPicture(QSize size);

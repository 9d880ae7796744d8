#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// One palette for every picture, so the bands, buttons and icons read as one product.
// The outline blue and the navy accent are the colours the windows themselves use for
// frames and ticks; everything else is derived from them.
namespace art::palette {

inline const QColor kNavy{0, 64, 128};        // accents, ticks, dark ends of gradients
inline const QColor kDeepNavy{0, 40, 84};     // bottom of the footer, button outlines
inline const QColor kBlue{32, 121, 168};      // headings, light ends of gradients
inline const QColor kBrightBlue{58, 152, 204};
inline const QColor kOutline{160, 196, 209};  // frames and separator lines
inline const QColor kPale{232, 242, 247};     // light header bands, backdrops
inline const QColor kPaleText{200, 226, 238}; // secondary text on dark bands
inline const QColor kInk{40, 52, 64};         // body text on white
inline const QColor kOrange{245, 150, 40};    // the magnifier, the one warm accent
inline const QColor kDarkOrange{138, 66, 8};
inline const QColor kWarnRed{200, 40, 40};

} // namespace art::palette

namespace art {

// Liberation Sans stands in for Arial, the face the windows are laid out for.
inline QFont uiFont(qreal pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

// DejaVu Sans for the product name: wider and rounder than the body face.
inline QFont brandFont(qreal pixelSize, bool bold = true)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

} // namespace art

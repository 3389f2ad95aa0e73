// The edge blending group: a view of the set-up's blend.
#include "pages/covering/PageCoveringOption.h"

#include <QSignalBlocker>

#include <iterator>

namespace {

// The curves in the order of the combo box's entries.
constexpr Covering::BlendCurve kCurves[] = {Covering::BlendCurve::Linear, Covering::BlendCurve::Smooth,
                                            Covering::BlendCurve::Power};

} // namespace

// Signals are blocked on each control while it is written, because the handlers below would
// otherwise take a half-shown blend for a user's edit. blendChanged() calls this in the middle of
// such an edit.
void PAGE_COVERING_OPTION::showBlend()
{
    const Covering::Blend& blend = m_Setup.blend;
    {
        const QSignalBlocker blocker(checkBoxBlend);
        checkBoxBlend->setChecked(blend.enabled);
    }
    {
        const QSignalBlocker blocker(checkBoxBlendMasks);
        checkBoxBlendMasks->setChecked(blend.masks);
    }
    {
        const QSignalBlocker blocker(comboBoxBlendCurve);
        // The position in kCurves is the entry's index, so the two orders have to match. A curve
        // that kCurves lacks leaves the selection as it was.
        for (int index = 0; index < int(std::size(kCurves)); ++index) {
            if (kCurves[index] == blend.curve)
                comboBoxBlendCurve->setCurrentIndex(index);
        }
    }
    // Only what differs, so a box being typed in is left alone.
    if (doubleSpinBoxBlendExponent->value() != blend.exponent) {
        // setValue() rounds to the decimals the box shows. With the signal blocked, the rounded
        // number doesn't come back to replace the set-up's own value.
        const QSignalBlocker blocker(doubleSpinBoxBlendExponent);
        doubleSpinBoxBlendExponent->setValue(blend.exponent);
    }
    if (doubleSpinBoxBlendGamma->value() != blend.gamma) {
        const QSignalBlocker blocker(doubleSpinBoxBlendGamma);
        doubleSpinBoxBlendGamma->setValue(blend.gamma);
    }
    showValue(spinBoxBlendBlackLevel, blend.blackLevel);
    for (QWidget* widget : std::initializer_list<QWidget*>{labelBlendCurve, comboBoxBlendCurve, labelBlendGamma,
                                                           doubleSpinBoxBlendGamma, labelBlendBlackLevel,
                                                           spinBoxBlendBlackLevel, checkBoxBlendMasks})
        widget->setEnabled(blend.enabled);
    // The exponent belongs to the Power curve alone: with blending on and Linear chosen, this box
    // stays grey while the others are usable.
    doubleSpinBoxBlendExponent->setEnabled(blend.enabled && blend.curve == Covering::BlendCurve::Power);
}

// Each handler here edits a copy of the blend and hands it over whole. An equal blend stops at the
// first test, so it asks for no Refresh. The new blend is stored before showBlend(), which reads
// it from m_Setup.
void PAGE_COVERING_OPTION::blendChanged(const Covering::Blend& i_Blend)
{
    if (i_Blend == m_Setup.blend)
        return;
    m_Setup.blend = i_Blend;
    showBlend();
    setRefreshNeeded(true);
}

void PAGE_COVERING_OPTION::on_checkBoxBlend_toggled(bool checked)
{
    Covering::Blend blend = m_Setup.blend;
    blend.enabled = checked;
    blendChanged(blend);
}

void PAGE_COVERING_OPTION::on_comboBoxBlendCurve_currentIndexChanged(int index)
{
    // A combo box reports -1 when nothing is selected, and that must not index kCurves.
    if (index < 0 || index >= int(std::size(kCurves)))
        return;
    Covering::Blend blend = m_Setup.blend;
    blend.curve = kCurves[index];
    blendChanged(blend);
}

void PAGE_COVERING_OPTION::on_doubleSpinBoxBlendExponent_valueChanged(double value)
{
    Covering::Blend blend = m_Setup.blend;
    // When the clamp changes the typed number and the blend still differs from the stored one,
    // showBlend() puts the clamped number back in the box.
    blend.exponent = Covering::ClampBlendExponent(value);
    blendChanged(blend);
}

void PAGE_COVERING_OPTION::on_doubleSpinBoxBlendGamma_valueChanged(double value)
{
    Covering::Blend blend = m_Setup.blend;
    blend.gamma = Covering::ClampBlendGamma(value);
    blendChanged(blend);
}

void PAGE_COVERING_OPTION::on_spinBoxBlendBlackLevel_valueChanged(int value)
{
    Covering::Blend blend = m_Setup.blend;
    blend.blackLevel = Covering::ClampBlendBlackLevel(value);
    blendChanged(blend);
}

void PAGE_COVERING_OPTION::on_checkBoxBlendMasks_toggled(bool checked)
{
    Covering::Blend blend = m_Setup.blend;
    blend.masks = checked;
    blendChanged(blend);
}

/*
 * Edits two crop amounts with four sliders and shows the result on a preview kept in an off-screen
 * bitmap. OnInitDialog derives the crop limits from the source size, fits preview and sliders to
 * the picture's aspect, and sets the sliders' ranges and positions. From then on a slider's
 * repaint notification reaches OnSliderDraw through WindowProc, which updates the crop, the
 * partner slider, the text and the preview. The limits are computed once, so the caller has to set
 * source size, crop and picture before the dialog opens.
 */
#include "dlgCropTrackEdit.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AfxCommonCtrls.h"
#include "EncodingOptionsResource.h"

namespace {

// Gives the child's rectangle in the dialog's client coordinates, or an all-zero one if the child
// does not exist.
RECT ChildRect(HWND dialog, int id)
{
    RECT rect = {};
    HWND child = ::GetDlgItem(dialog, id);
    if (child) {
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

void MoveChild(HWND dialog, int id, int left, int top, int right, int bottom)
{
    if (HWND child = ::GetDlgItem(dialog, id))
        ::MoveWindow(child, left, top, right - left, bottom - top, TRUE);
}

}  // namespace

dlgCropTrackEdit::dlgCropTrackEdit(CWnd* parent) : CDialog(IDD_CROP_TRACK, parent) {}

dlgCropTrackEdit::~dlgCropTrackEdit() = default;

void dlgCropTrackEdit::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CROP_LEFT, m_Left);
    DDX_Control(pDX, IDC_CROP_RIGHT, m_Right);
    DDX_Control(pDX, IDC_CROP_TOP, m_Top);
    DDX_Control(pDX, IDC_CROP_BOTTOM, m_Bottom);
}

// The preview control is hidden in OnInitDialog but keeps its place and size, so it still tells
// where to draw.
RECT dlgCropTrackEdit::GetPreviewRect()
{
    return ChildRect(m_hWnd, IDC_CROP_PREVIEW);
}

BOOL dlgCropTrackEdit::OnInitDialog()
{
    // The base call runs DoDataExchange, which binds the four slider members; SetRange and SetPos
    // below depend on it.
    CDialog::OnInitDialog();
    CString caption;
    if (caption.LoadString(IDD_CROP_TRACK))
        SetWindowText(caption);
    HWND preview = ::GetDlgItem(m_hWnd, IDC_CROP_PREVIEW);
    m_Preview.Create(preview);
    const RECT frame = ChildRect(m_hWnd, IDC_CROP_PREVIEW);
    const RECT left = ChildRect(m_hWnd, IDC_CROP_LEFT);
    const RECT top = ChildRect(m_hWnd, IDC_CROP_TOP);
    // How far a slider reaches beyond the preview's edge in the template. With the preview at 20
    // and the slider at 10, dx is 10, and the new layout keeps that overhang at both ends.
    const int dx = frame.left - left.left;
    const int dy = frame.top - top.top;
    // At least 32 source pixels remain at full crop: a width of 720 gives (720 - 32) / 2 = 344 per
    // side. A source narrower than 32 gives a negative limit, which OnSliderDraw allows for.
    m_nMaxH = (m_nSourceWidth - 32) / 2;
    m_nMaxV = (m_nSourceHeight - 32) / 2;

    // A track without a picture size keeps the template's layout.
    if (m_nSourceWidth > 0 && m_nSourceHeight > 0) {
        const double aspect = static_cast<double>(m_nSourceWidth) / m_nSourceHeight;
        const int fw = std::abs(frame.right - frame.left), fh = std::abs(frame.bottom - frame.top);
        // A frame without height takes the picture's own aspect, which avoids a division by zero
        // and leads to the branch that fits by width.
        const double frameAspect = fh ? static_cast<double>(fw) / fh : aspect;
        int w, h;
        // The larger aspect is limited by width, the smaller by height. A 720 x 576 picture (1.25)
        // in a 320 x 200 frame (1.6) gets h = 200 and w = 250.
        if (aspect >= frameAspect) {
            w = fw;
            h = static_cast<int>(w / aspect);
        } else {
            h = fh;
            w = static_cast<int>(h * aspect);
        }
        const int m = Margin;
        MoveChild(m_hWnd, IDC_CROP_PREVIEW, m, m, m + w, m + h);
        MoveChild(m_hWnd, IDC_CROP_TINT, m, m, m + w, m + h);

        // Preview pixels per source pixel. It sizes the sliders so that their travel matches the
        // border on the preview: with w = 250, a limit of 344 spans about 119 pixels.
        const double sx = static_cast<double>(w) / m_nSourceWidth;
        const int sliderHeight = left.bottom - left.top;
        const int hTop = m + h + m;
        MoveChild(m_hWnd, IDC_CROP_LEFT, m - dx, hTop, static_cast<int>(m + m_nMaxH * sx + dx), hTop + sliderHeight);
        MoveChild(m_hWnd, IDC_CROP_RIGHT, static_cast<int>((m + w) - m_nMaxH * sx - dx), hTop, (m + w) + dx,
                  hTop + sliderHeight);

        const double sy = static_cast<double>(h) / m_nSourceHeight;
        const int sliderWidth = top.right - top.left;
        const int vLeft = m + w + m;
        MoveChild(m_hWnd, IDC_CROP_TOP, vLeft, m - dy, vLeft + sliderWidth, static_cast<int>(m + m_nMaxV * sy + dy));
        MoveChild(m_hWnd, IDC_CROP_BOTTOM, vLeft, static_cast<int>((m + h) - m_nMaxV * sy - dy), vLeft + sliderWidth,
                  (m + h) + dy);
    }

    m_Left.SetRange(0, m_nMaxH);
    m_Right.SetRange(0, m_nMaxH);
    m_Top.SetRange(0, m_nMaxV);
    m_Bottom.SetRange(0, m_nMaxV);
    // The right and bottom sliders run mirrored. With a limit of 344 and a crop of 44, the left
    // one stands at 44 and the right one at 300.
    m_Left.SetPos(m_nCropH);
    m_Right.SetPos(m_nMaxH - m_nCropH);
    m_Top.SetPos(m_nCropV);
    m_Bottom.SetPos(m_nMaxV - m_nCropV);

    char text[64];
    std::snprintf(text, sizeof(text), "%d x %d", m_nSourceWidth, m_nSourceHeight);
    SetDlgItemText(IDC_CROP_SIZE, text);

    // The control may have been resized since the first Create, so the bitmap is made anew from
    // it.
    m_Preview.Release();
    m_Preview.Create(preview);
    m_Tint.Create(::GetDlgItem(m_hWnd, IDC_CROP_TINT));
    m_Tint.FillRect(0, TintColour);
    ::ShowWindow(preview, SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_CROP_TINT), SW_HIDE);
    DrawPreview();
    UpdateCropText();
    UpdateDialogControls(this, FALSE);
    return TRUE;
}

BOOL dlgCropTrackEdit::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (id == IDOK || id == IDCANCEL || id == IDC_CROP_LEFT || id == IDC_CROP_RIGHT || id == IDC_CROP_TOP)
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    // Update queries come through here too, with the negative code CN_UPDATE_COMMAND_UI. Letting
    // them refresh the controls would make UpdateDialogControls call itself without end.
    if (!handlerInfo && code >= 0 && code <= 0x8000)
        UpdateDialogControls(this, FALSE);
    return TRUE;
}

void dlgCropTrackEdit::UpdateCropText()
{
    char text[64];
    std::snprintf(text, sizeof(text), "h: %d v: %d", m_nCropH, m_nCropV);
    SetDlgItemText(IDC_CROP_TEXT, text);
}

void dlgCropTrackEdit::OnSliderDraw(UINT id)
{
    // A slider repaints after every move, its partner after being moved
    // here. A repaint whose position already agrees with the crop is such
    // an echo (or a plain repaint) and changes nothing; comparing instead
    // of keeping an echo flag means no move of the user is ever taken for
    // an echo.
    const bool horizontal = id == IDC_CROP_LEFT || id == IDC_CROP_RIGHT;
    const bool mirrored = id == IDC_CROP_RIGHT || id == IDC_CROP_BOTTOM;
    if (!horizontal && id != IDC_CROP_TOP && id != IDC_CROP_BOTTOM)
        return;
    // A reference to the member, so the assignment below changes the dialog's result directly.
    int& crop = horizontal ? m_nCropH : m_nCropV;
    const int maximum = horizontal ? m_nMaxH : m_nMaxV;
    CSliderCtrl& slider = horizontal ? (mirrored ? m_Right : m_Left) : (mirrored ? m_Bottom : m_Top);
    CSliderCtrl& partner = horizontal ? (mirrored ? m_Left : m_Right) : (mirrored ? m_Top : m_Bottom);
    // A picture narrower than the sliders' margins has nothing to crop: its
    // maximum is negative and must not turn into a negative crop.
    const int value = std::max(0, mirrored ? maximum - slider.GetPos() : slider.GetPos());
    if (value == crop)
        return;
    // Stored before the partner moves: the partner's repaint then computes the same value and
    // returns at the comparison above.
    crop = value;
    partner.SetPos(mirrored ? crop : maximum - crop);
    UpdateCropText();
    DrawPreview();
}

void dlgCropTrackEdit::DrawPreview(HDC target)
{
    const RECT r = GetPreviewRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (!m_Preview.GetDC() || width <= 0 || height <= 0)
        return;
    // Without a picture the bitmap keeps its content, and only the borders are drawn over it.
    if (m_pPicture)
        m_pPicture->Draw(m_Preview.GetDC(), 0, 0, width, height, 1, nullptr);
    int cw = 0, ch = 0;
    if (m_nSourceWidth > 0 && m_nSourceHeight > 0) {
        // Multiplied before dividing, because these are integers: 250 * 44 / 720 gives 15, while
        // 44 / 720 alone would be 0.
        cw = width * m_nCropH / m_nSourceWidth;
        ch = height * m_nCropV / m_nSourceHeight;
    }
    HDC dc = target ? target : ::GetDC(m_hWnd);
    ::BitBlt(dc, r.left, r.top, width, height, m_Preview.GetDC(), 0, 0, SRCCOPY);
    // SRCPAINT combines the colours by OR, so the picture shows through the tint. In the corners,
    // where two borders overlap, OR-ing the same colour again changes nothing.
    if (HDC tint = m_Tint.GetDC()) {
        ::BitBlt(dc, r.left, r.top, cw, height, tint, 0, 0, SRCPAINT);
        ::BitBlt(dc, r.right - cw, r.top, cw, height, tint, 0, 0, SRCPAINT);
        ::BitBlt(dc, r.left, r.top, width, ch, tint, 0, 0, SRCPAINT);
        ::BitBlt(dc, r.left, r.bottom - ch, width, ch, tint, 0, 0, SRCPAINT);
    }
    if (!target)
        ::ReleaseDC(m_hWnd, dc);
}

LRESULT dlgCropTrackEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
            UINT id = static_cast<UINT>(header->idFrom);
            if (id == IDC_CROP_LEFT || id == IDC_CROP_RIGHT || id == IDC_CROP_TOP || id == IDC_CROP_BOTTOM) {
                NMCUSTOMDRAW* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
                // One repaint sends several draw stages; only the first is used. The 0 stored as
                // the dialog's message result lets the slider draw itself as usual.
                if (draw->dwDrawStage == CDDS_PREPAINT)
                    OnSliderDraw(id);
                ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, 0);
                return 0;
            }
        }
        break;
    }
    case WM_PAINT: {
        const RECT r = GetPreviewRect();
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        DrawPreview(dc);
        ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        ::EndPaint(m_hWnd, &ps);
        // The rest of the client area is the dialog's usual background;
        // the controls paint themselves.
        return 0;
    }
    // The base class paints the background first, then the bitmap goes over it, so the preview is
    // not left blank until WM_PAINT. Returning 1 tells Windows that erasing is done.
    case WM_ERASEBKGND: {
        LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        const RECT r = GetPreviewRect();
        if (m_Preview.GetDC())
            ::BitBlt(reinterpret_cast<HDC>(wParam), r.left, r.top, r.right - r.left, r.bottom - r.top,
                     m_Preview.GetDC(), 0, 0, SRCCOPY);
        (void)result;
        return 1;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

#pragma once
// The litehtml container behind WebView (internal to the layer): fonts and text on Pango, backgrounds,
// borders, list markers and images on Cairo, clipping, and links handed back to the view. One document
// pixel is one point.
#include <litehtml/litehtml.h>

#include "platform/ui/Image.h"

#include <functional>
#include <map>
#include <string>

typedef struct _cairo cairo_t;

namespace ui {

class WebViewContainer final : public litehtml::document_container
{
public:
    // `resolve` turns a reference into an absolute URL against the page's base; `anchor` follows a link;
    // `imageLoaded` asks for a redraw.
    WebViewContainer(std::function<std::string(const std::string&)> resolve,
                     std::function<void(const std::string&)> anchor);
    ~WebViewContainer();

    void setClientSize(int width, int height) { m_width = width, m_height = height; }
    void setBaseUrl(std::string url) { m_base = std::move(url); }
    const std::string& baseUrl() const { return m_base; }
    const std::string& caption() const { return m_caption; }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override { return pt; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "Inter"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                    bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override { m_caption = caption ? caption : ""; }
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override
    {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    // The text of a local (file:) resource; false for anything else or an unreadable file.
    static bool readLocal(const std::string& url, std::string& out);

private:
    struct Font;
    Ref<Image> image(const std::string& src, const char* baseurl);

    std::function<std::string(const std::string&)> m_resolve;
    std::function<void(const std::string&)> m_anchor;
    std::string m_base;
    std::string m_caption;
    int m_width = 0, m_height = 0;
    std::map<std::string, Ref<Image>> m_images; // by absolute URL; null for ones that failed
    std::vector<litehtml::position> m_clips;
};

} // namespace ui

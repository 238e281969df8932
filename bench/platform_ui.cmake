dv_add_bench(BM_ViewRender SOURCES BM_ViewRender.cpp LIBS dv::ui_test dv::ui_core)
dv_add_bench(BM_TableScroll SOURCES BM_TableScroll.cpp LIBS dv::ui_test dv::ui_core)
dv_add_bench(BM_WindowComposite SOURCES BM_WindowComposite.cpp LIBS dv::ui_sdl dv::ui_core PkgConfig::UI_GRAPHICS)

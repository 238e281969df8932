dv_add_bench(BM_ViewRender SOURCES BM_ViewRender.cpp LIBS dv::ui_test dv::ui_core)
dv_add_bench(BM_TableScroll SOURCES BM_TableScroll.cpp LIBS dv::ui_test dv::ui_core)

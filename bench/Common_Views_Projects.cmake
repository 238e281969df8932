dv_add_bench(BM_ProjectBrowser SOURCES BM_ProjectBrowser.cpp
    LIBS dv::common_views_projects dv::engine_channel dv::coredata dv::common_consts dv::ui_test dv::ui_core
         dv::foundation)

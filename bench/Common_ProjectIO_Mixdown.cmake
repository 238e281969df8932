dv_add_bench(BM_ProjectMixdown SOURCES BM_ProjectMixdown.cpp
    LIBS dv::projectio_mixdown dv::engine_session dv::engine_audioloop dv::engine_channel dv::audio dv::common_consts
         dv::foundation)

dv_add_bench(BM_ProjectDocument SOURCES BM_ProjectDocument.cpp
    LIBS dv::projectio_filerw dv::io_dataclasses dv::engine_channel dv::engine_audioloop dv::audioio dv::coredata dv::data
         dv::common_consts dv::foundation)

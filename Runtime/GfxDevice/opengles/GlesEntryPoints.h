#pragma once
// GlesEntryPoints: the table of GL functions the OpenGL ES back end calls, one pointer per
// function, filled by name when the GL layer starts (GlesApi::LoadEntryPoints). Nothing in the
// back end calls GL except through this table, so a test can fill it with a recording fake.
//
//     api.gl.glBindBuffer(GL_ARRAY_BUFFER, name);
//
// A slot stays null when its function was not found; callers decide from the capabilities
// whether an optional entry may be called.

#include <GLES3/gl32.h>
// gl2ext.h after gl32.h: the extension prototypes use the core types.
#include <GLES2/gl2ext.h>

// Desktop-only functions the shared code names; not in the ES headers.
typedef void(GL_APIENTRYP GlesPfnDrawBuffer)(GLenum buffer);
typedef void(GL_APIENTRYP GlesPfnPolygonMode)(GLenum face, GLenum mode);
typedef void(GL_APIENTRYP GlesPfnClearDepth)(double depth);

// Enums the ES headers lack (desktop, or extensions not in this header version).
#define GLES_GL_FRAMEBUFFER_SRGB 0x8DB9
#define GLES_GL_LINE_SMOOTH 0x0B20
#define GLES_GL_MULTISAMPLE 0x809D
#define GLES_GL_POLYGON_OFFSET_LINE 0x2A02
#define GLES_GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#define GLES_GL_PROGRAM_POINT_SIZE 0x8642
#define GLES_GL_LINE 0x1B01
#define GLES_GL_FILL 0x1B02
#define GLES_GL_TEXTURE_LOD_BIAS 0x8501
#define GLES_GL_STEREO 0x0C33
#define GLES_GL_MAX_SAMPLES_IMG 0x9135
#define GLES_GL_MAX_TRANSFORM_FEEDBACK_BUFFERS 0x8E70
#define GLES_GL_ALPHA16 0x803E
#define GLES_GL_VIRTUAL_PAGE_SIZE_X 0x9195
#define GLES_GL_VIRTUAL_PAGE_SIZE_Y 0x9196
#define GLES_GL_TEXTURE_SPARSE 0x91A6
#define GLES_GL_NUM_SPARSE_LEVELS 0x91AA
#define GLES_GL_SCALED_RESOLVE_FASTEST 0x90BA
#define GLES_GL_COVERAGE_SAMPLES_NV 0x8ED4
#define GLES_GL_COVERAGE_BUFFERS_NV 0x8ED3

// Core entries: looked up by their own names whatever the context level.
#define GLES_CORE_ENTRY_POINTS(X)                                                          \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                             \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                               \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                   \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                   \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                         \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                       \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                 \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC)                                             \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)                             \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                                     \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                   \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                             \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                           \
    X(glClear, PFNGLCLEARPROC)                                                             \
    X(glClearColor, PFNGLCLEARCOLORPROC)                                                   \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC)                                                 \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                                               \
    X(glColorMask, PFNGLCOLORMASKPROC)                                                     \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                             \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)                               \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC)                         \
    X(glCopyTexImage2D, PFNGLCOPYTEXIMAGE2DPROC)                                           \
    X(glCopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC)                                     \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                             \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                               \
    X(glCullFace, PFNGLCULLFACEPROC)                                                       \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                             \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                   \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                             \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                 \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                               \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                           \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                                     \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                                                     \
    X(glDisable, PFNGLDISABLEPROC)                                                         \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                       \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                   \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                                               \
    X(glEnable, PFNGLENABLEPROC)                                                           \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                         \
    X(glFinish, PFNGLFINISHPROC)                                                           \
    X(glFlush, PFNGLFLUSHPROC)                                                             \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                         \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                               \
    X(glFrontFace, PFNGLFRONTFACEPROC)                                                     \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                   \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                           \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                         \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                       \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                 \
    X(glGetActiveAttrib, PFNGLGETACTIVEATTRIBPROC)                                         \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC)                                       \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                     \
    X(glGetError, PFNGLGETERRORPROC)                                                       \
    X(glGetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC) \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                                                 \
    X(glGetRenderbufferParameteriv, PFNGLGETRENDERBUFFERPARAMETERIVPROC)                   \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                               \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                     \
    X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC)                                         \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                 \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC)                                         \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                       \
    X(glGetShaderPrecisionFormat, PFNGLGETSHADERPRECISIONFORMATPROC)                       \
    X(glGetString, PFNGLGETSTRINGPROC)                                                     \
    X(glGetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC)                                     \
    X(glGetUniformiv, PFNGLGETUNIFORMIVPROC)                                               \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                   \
    X(glGetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC)                                     \
    X(glIsEnabled, PFNGLISENABLEDPROC)                                                     \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                 \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                 \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                                             \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                   \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                 \
    X(glScissor, PFNGLSCISSORPROC)                                                         \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                               \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC)                                 \
    X(glStencilMask, PFNGLSTENCILMASKPROC)                                                 \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC)                                     \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                   \
    X(glTexParameterf, PFNGLTEXPARAMETERFPROC)                                             \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                             \
    X(glTexParameteriv, PFNGLTEXPARAMETERIVPROC)                                           \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                             \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC)                                                   \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                     \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC)                                                   \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC)                                                   \
    X(glUniform2iv, PFNGLUNIFORM2IVPROC)                                                   \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC)                                                   \
    X(glUniform3iv, PFNGLUNIFORM3IVPROC)                                                   \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                   \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC)                                                   \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                       \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                       \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                   \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                           \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                 \
    X(glViewport, PFNGLVIEWPORTPROC)                                                       \
    X(glGenQueries, PFNGLGENQUERIESPROC)                                                   \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC)                                             \
    X(glBeginQuery, PFNGLBEGINQUERYPROC)                                                   \
    X(glEndQuery, PFNGLENDQUERYPROC)                                                       \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                         \
    X(glIsVertexArray, PFNGLISVERTEXARRAYPROC)                                             \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                   \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                         \
    X(glBeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC)                           \
    X(glEndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC)                               \
    X(glTransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC)                     \
    X(glBindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC)                             \
    X(glDeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC)                       \
    X(glGenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC)                             \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                                                   \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                                             \
    X(glCompressedTexSubImage3D, PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC)                         \
    X(glTexStorage2D, PFNGLTEXSTORAGE2DPROC)                                               \
    X(glTexStorage3D, PFNGLTEXSTORAGE3DPROC)                                               \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                                         \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)           \
    X(glGetStringi, PFNGLGETSTRINGIPROC)                                                   \
    X(glGetIntegeri_v, PFNGLGETINTEGERI_VPROC)                                             \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                           \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                 \
    X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC)                           \
    X(glInvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC)                             \
    X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC)                                 \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)                             \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC)                                     \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)                                                 \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                                                   \
    X(glFramebufferTextureLayer, PFNGLFRAMEBUFFERTEXTURELAYERPROC)                         \
    X(glFramebufferTexture, PFNGLFRAMEBUFFERTEXTUREPROC)                                   \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC)                                           \
    X(glGetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC)                                 \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC)                               \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC)                         \
    X(glGetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC)                     \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC)                                 \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)                               \
    X(glGetProgramBinary, PFNGLGETPROGRAMBINARYPROC)                                       \
    X(glProgramBinary, PFNGLPROGRAMBINARYPROC)                                             \
    X(glProgramParameteri, PFNGLPROGRAMPARAMETERIPROC)                                     \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC)                                                 \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC)                                           \
    X(glBindSampler, PFNGLBINDSAMPLERPROC)                                                 \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)                                     \
    X(glGetInternalformativ, PFNGLGETINTERNALFORMATIVPROC)                                 \
    X(glFenceSync, PFNGLFENCESYNCPROC)                                                     \
    X(glClientWaitSync, PFNGLCLIENTWAITSYNCPROC)                                           \
    X(glDeleteSync, PFNGLDELETESYNCPROC)                                                   \
    X(glProgramUniform1fv, PFNGLPROGRAMUNIFORM1FVPROC)                                     \
    X(glProgramUniform1iv, PFNGLPROGRAMUNIFORM1IVPROC)                                     \
    X(glProgramUniform2fv, PFNGLPROGRAMUNIFORM2FVPROC)                                     \
    X(glProgramUniform2iv, PFNGLPROGRAMUNIFORM2IVPROC)                                     \
    X(glProgramUniform3fv, PFNGLPROGRAMUNIFORM3FVPROC)                                     \
    X(glProgramUniform3iv, PFNGLPROGRAMUNIFORM3IVPROC)                                     \
    X(glProgramUniform4fv, PFNGLPROGRAMUNIFORM4FVPROC)                                     \
    X(glProgramUniform4iv, PFNGLPROGRAMUNIFORM4IVPROC)                                     \
    X(glProgramUniformMatrix2fv, PFNGLPROGRAMUNIFORMMATRIX2FVPROC)                         \
    X(glProgramUniformMatrix3fv, PFNGLPROGRAMUNIFORMMATRIX3FVPROC)                         \
    X(glProgramUniformMatrix4fv, PFNGLPROGRAMUNIFORMMATRIX4FVPROC)                         \
    X(glProgramUniformMatrix2x3fv, PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC)                     \
    X(glProgramUniformMatrix3x2fv, PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC)                     \
    X(glProgramUniformMatrix2x4fv, PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC)                     \
    X(glProgramUniformMatrix4x2fv, PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC)                     \
    X(glProgramUniformMatrix3x4fv, PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC)                     \
    X(glProgramUniformMatrix4x3fv, PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC)                     \
    X(glProgramUniform1uiv, PFNGLPROGRAMUNIFORM1UIVPROC)                                   \
    X(glProgramUniform2uiv, PFNGLPROGRAMUNIFORM2UIVPROC)                                   \
    X(glProgramUniform3uiv, PFNGLPROGRAMUNIFORM3UIVPROC)                                   \
    X(glProgramUniform4uiv, PFNGLPROGRAMUNIFORM4UIVPROC)                                   \
    X(glBindImageTexture, PFNGLBINDIMAGETEXTUREPROC)                                       \
    X(glDispatchCompute, PFNGLDISPATCHCOMPUTEPROC)                                         \
    X(glDispatchComputeIndirect, PFNGLDISPATCHCOMPUTEINDIRECTPROC)                         \
    X(glGetProgramInterfaceiv, PFNGLGETPROGRAMINTERFACEIVPROC)                             \
    X(glGetProgramResourceName, PFNGLGETPROGRAMRESOURCENAMEPROC)                           \
    X(glGetProgramResourceiv, PFNGLGETPROGRAMRESOURCEIVPROC)                               \
    X(glDrawArraysIndirect, PFNGLDRAWARRAYSINDIRECTPROC)                                   \
    X(glDrawElementsIndirect, PFNGLDRAWELEMENTSINDIRECTPROC)                               \
    X(glMemoryBarrier, PFNGLMEMORYBARRIERPROC)                                             \
    X(glPatchParameteri, PFNGLPATCHPARAMETERIPROC)                                         \
    X(glCopyImageSubData, PFNGLCOPYIMAGESUBDATAPROC)                                       \
    X(glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VEXTPROC)                              \
    X(glDrawBuffer, GlesPfnDrawBuffer)                                                     \
    X(glPolygonMode, GlesPfnPolygonMode)                                                   \
    X(glClearDepth, GlesPfnClearDepth)                                                     \
    X(glDrawElementsBaseVertex, PFNGLDRAWELEMENTSBASEVERTEXPROC)                           \
    X(glDrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC)         \
    X(glBlendFuncSeparatei, PFNGLBLENDFUNCSEPARATEIPROC)                                   \
    X(glBlendEquationi, PFNGLBLENDEQUATIONIPROC)                                           \
    X(glBlendEquationSeparatei, PFNGLBLENDEQUATIONSEPARATEIPROC)                           \
    X(glColorMaski, PFNGLCOLORMASKIPROC)

// Entries filled only from extension or suffixed names (null until the fallback pass).
#define GLES_EXTENSION_ENTRY_POINTS(X)                                                   \
    X(glMapBufferOES, PFNGLMAPBUFFEROESPROC)                                             \
    X(glFramebufferTexture2DMultisample, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)    \
    X(glResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC) \
    X(glPushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC)                                 \
    X(glPopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC)                                   \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC)                                         \
    X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC)                                   \
    X(glDebugMessageControl, PFNGLDEBUGMESSAGECONTROLPROC)                               \
    X(glDebugMessageCallback, PFNGLDEBUGMESSAGECALLBACKPROC)                             \
    X(glDebugMessageInsert, PFNGLDEBUGMESSAGEINSERTPROC)                                 \
    X(glObjectLabel, PFNGLOBJECTLABELPROC)                                               \
    X(glGetObjectLabel, PFNGLGETOBJECTLABELPROC)                                         \
    X(glPushDebugGroup, PFNGLPUSHDEBUGGROUPPROC)                                         \
    X(glPopDebugGroup, PFNGLPOPDEBUGGROUPPROC)                                           \
    X(glTexPageCommitment, PFNGLTEXPAGECOMMITMENTEXTPROC)                                \
    X(glBlendBarrier, PFNGLBLENDBARRIERPROC)

struct GlesEntryPoints
{
#define GLES_DECLARE_ENTRY(name, type) type name;
    GLES_CORE_ENTRY_POINTS(GLES_DECLARE_ENTRY)
    GLES_EXTENSION_ENTRY_POINTS(GLES_DECLARE_ENTRY)
#undef GLES_DECLARE_ENTRY
};

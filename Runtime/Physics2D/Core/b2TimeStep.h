#pragma once
// The step record and the island arrays the contact and joint solvers work on.

#include "Runtime/Physics2D/Core/b2Common.h"

struct b2Profile
{
    float step;
    float collide;
    float solve;
    float solveInit;
    float solveVelocity;
    float solvePosition;
    float broadphase;
    float solveTOI;
};

struct b2TimeStep
{
    float dt;
    float inv_dt;
    float dtRatio;
    int32_t velocityIterations;
    int32_t positionIterations;
    bool warmStarting;
};

struct b2Position
{
    b2Vector2 c;
    float a;
};

struct b2Velocity
{
    b2Vector2 v;
    float w;
};

struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions;
    b2Velocity* velocities;
};
